#include "digging/BoardData.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "digging/BoardJson.h"

using BoardJson::Value;
using engine::Result;
using engine::Status;

namespace {

constexpr int kMaxAmountOnRow = 1024;
constexpr size_t kMaxFileBytes = 64u << 20;

std::string where(const std::string& label, int line) { return label + ": line " + std::to_string(line) + ": "; }

bool readFlag(const Value& record, const char* key, bool& out, const std::string& label, size_t index,
              std::string& error) {
    const Value* v = record.Find(key);
    if (!v) return true;
    if (v->Type != Value::Kind::Bool) {
        error = where(label, v->Line) + "record " + std::to_string(index) + ": " + key + " is " +
                BoardJson::KindName(v->Type) + ", expected true or false";
        return false;
    }
    out = v->Bool;
    return true;
}

bool readRecords(const Value& list, BoardData& data, const std::string& label, std::string& error) {
    if (list.Type != Value::Kind::Array) {
        error = where(label, list.Line) + "\"records\" is " + BoardJson::KindName(list.Type) + ", expected an array";
        return false;
    }
    data.DataList.reserve(list.Items.size());
    for (size_t i = 0; i < list.Items.size(); ++i) {
        const Value& r = list.Items[i];
        std::string rec = "record " + std::to_string(i) + ": ";
        if (r.Type != Value::Kind::Object) {
            error = where(label, r.Line) + rec + "is " + BoardJson::KindName(r.Type) + ", expected an object";
            return false;
        }
        for (auto& [k, v] : r.Members)
            if (k != "Pos" && k != "Drowed" && k != "Blocked") {
                error = where(label, v.Line) + rec + "unknown field \"" + k + "\" (fields: Pos, Drowed, Blocked)";
                return false;
            }
        const Value* pos = r.Find("Pos");
        if (!pos) {
            error = where(label, r.Line) + rec + "Pos is missing";
            return false;
        }
        if (pos->Type != Value::Kind::Number || !pos->Integral) {
            error = where(label, pos->Line) + rec + "Pos is " +
                    (pos->Type == Value::Kind::Number ? std::string("a fraction") : BoardJson::KindName(pos->Type)) +
                    ", expected a whole number";
            return false;
        }
        if (pos->Number < double(std::numeric_limits<int>::min()) ||
            pos->Number > double(std::numeric_limits<int>::max())) {
            error = where(label, pos->Line) + rec + "Pos is out of the 32-bit range";
            return false;
        }
        bool drowed = false, blocked = false;
        if (!readFlag(r, "Drowed", drowed, label, i, error) || !readFlag(r, "Blocked", blocked, label, i, error))
            return false;
        data.DataList.emplace_back(int(pos->Number), drowed, blocked);
    }
    return true;
}

bool readMap(const Value& map, BoardData& data, const std::string& label, std::string& error) {
    if (map.Type != Value::Kind::Array) {
        error = where(label, map.Line) + "\"map\" is " + BoardJson::KindName(map.Type) + ", expected an array of rows";
        return false;
    }
    size_t n = map.Items.size();
    if (n == 0 || n > size_t(kMaxAmountOnRow)) {
        error = where(label, map.Line) + "the map has " + std::to_string(n) + " rows, expected 1 to " +
                std::to_string(kMaxAmountOnRow);
        return false;
    }
    for (size_t x = 0; x < n; ++x) {
        const Value& row = map.Items[x];
        std::string at = where(label, row.Line) + "row " + std::to_string(x);
        if (row.Type != Value::Kind::String) {
            error = at + " is " + BoardJson::KindName(row.Type) + ", expected a string";
            return false;
        }
        if (row.Text.size() != n) {
            error = at + " has " + std::to_string(row.Text.size()) + " characters, expected " + std::to_string(n) +
                    " (one per row: the map is square)";
            return false;
        }
        for (size_t y = 0; y < n; ++y) {
            char c = row.Text[y];
            bool drowed = c == 'o' || c == '@', blocked = c == '#' || c == '@';
            if (c != '.' && !drowed && !blocked) {
                unsigned char u = static_cast<unsigned char>(c);
                std::string shown = (u >= 0x20 && u < 0x7f) ? std::string("'") + c + "'" : "byte " + std::to_string(u);
                error = at + ", column " + std::to_string(y) + ": unknown character " + shown +
                        " (use . undug, o dug, # blocked, @ dug and blocked)";
                return false;
            }
            if (drowed || blocked) data.DataList.emplace_back(int(x * n + y), drowed, blocked);
        }
    }
    data.AmountOnRow = int(n);
    return true;
}

}  // namespace

Result<BoardData> BoardData::Parse(std::string_view text, const std::string& label) {
    Value doc;
    std::string error;
    if (!BoardJson::Parse(text, doc, error)) return Result<BoardData>::Fail(label + ": " + error);
    if (doc.Type != Value::Kind::Object)
        return Result<BoardData>::Fail(where(label, doc.Line) + "the file is " + BoardJson::KindName(doc.Type) +
                                       ", expected an object with \"records\" or \"map\"");
    for (auto& [k, v] : doc.Members)
        if (k != "records" && k != "map" && k != "AmountOnRow")
            return Result<BoardData>::Fail(where(label, v.Line) + "unknown key \"" + k +
                                           "\" (keys: records, map, AmountOnRow)");
    const Value* records = doc.Find("records");
    const Value* map = doc.Find("map");
    if ((records != nullptr) == (map != nullptr))
        return Result<BoardData>::Fail(where(label, doc.Line) + "expected exactly one of \"records\" and \"map\"");

    BoardData data;
    if (const Value* n = doc.Find("AmountOnRow")) {
        if (n->Type != Value::Kind::Number || !n->Integral || n->Number < 1 || n->Number > kMaxAmountOnRow)
            return Result<BoardData>::Fail(where(label, n->Line) + "AmountOnRow must be a whole number from 1 to " +
                                           std::to_string(kMaxAmountOnRow));
        data.AmountOnRow = int(n->Number);
    }
    if (records) {
        data.Form = FileForm::Records;
        if (!readRecords(*records, data, label, error)) return Result<BoardData>::Fail(error);
    } else {
        data.Form = FileForm::Map;
        int declared = data.AmountOnRow;
        if (!readMap(*map, data, label, error)) return Result<BoardData>::Fail(error);
        if (declared != 0 && declared != data.AmountOnRow)
            return Result<BoardData>::Fail(where(label, map->Line) + "the map has " + std::to_string(data.AmountOnRow) +
                                           " rows but AmountOnRow is " + std::to_string(declared));
    }
    return data;
}

Result<BoardData> BoardData::LoadFile(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return Result<BoardData>::Fail(path + ": cannot read the file (" + ec.message() + ")");
    if (size > kMaxFileBytes)
        return Result<BoardData>::Fail(path + ": the file is " + std::to_string(size) + " bytes, more than the " +
                                       std::to_string(kMaxFileBytes) + " a board file may have");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<BoardData>::Fail(path + ": cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto r = Parse(ss.str(), path);
    if (r) r->SourcePath = path;
    return r;
}

bool BoardData::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '/'))
            return false;
    return true;
}

std::string BoardData::ContentRoot() {
    if (const char* env = std::getenv("BURROW_CONTENT"); env && *env) return env;
#ifdef BURROW_CONTENT_DIR
    return BURROW_CONTENT_DIR;
#else
    return "content";
#endif
}

std::string BoardData::PathOfName(const std::string& name) { return ContentRoot() + "/boards/" + name + ".json"; }

Result<BoardData> BoardData::LoadNamed(const std::string& name) {
    if (!IsSafeName(name))
        return Result<BoardData>::Fail("board data \"" + name +
                                       "\": not a valid name (letters, digits, _ - /, no \"..\")");
    return LoadFile(PathOfName(name));
}

std::string BoardData::Write(FileForm form) const {
    std::string out;
    if (form == FileForm::Records) {
        out = "{\n";
        if (AmountOnRow > 0) out += "  \"AmountOnRow\": " + std::to_string(AmountOnRow) + ",\n";
        out += "  \"records\": [";
        for (size_t i = 0; i < DataList.size(); ++i) {
            const auto& r = DataList[i];
            out += i ? ",\n    " : "\n    ";
            out += "{\"Pos\": " + std::to_string(r.Pos) + ", \"Drowed\": " + (r.Drowed ? "true" : "false") +
                   ", \"Blocked\": " + (r.Blocked ? "true" : "false") + "}";
        }
        out += DataList.empty() ? "]\n}\n" : "\n  ]\n}\n";
        return out;
    }
    int n = std::max(1, AmountOnRow);
    std::vector<char> cells(size_t(n) * size_t(n), '.');
    for (const auto& r : DataList) {
        if (r.Pos < 0 || r.Pos >= n * n) continue;
        char& c = cells[size_t(r.Pos)];
        // Later records add to earlier ones, as applying them to a board would.
        bool drowed = r.Drowed || c == 'o' || c == '@';
        bool blocked = r.Blocked || c == '#' || c == '@';
        c = drowed ? (blocked ? '@' : 'o') : (blocked ? '#' : '.');
    }
    out = "{\n  \"map\": [";
    for (int x = 0; x < n; ++x) {
        out += x ? ",\n    \"" : "\n    \"";
        out.append(cells.begin() + x * n, cells.begin() + (x + 1) * n);
        out += '"';
    }
    out += "\n  ]\n}\n";
    return out;
}

Status BoardData::WriteFileAtomically(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Status::Fail(tmp + ": cannot create the file");
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignore;
            fs::remove(tmp, ignore);
            return Status::Fail(tmp + ": writing failed; " + path + " is unchanged");
        }
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove(tmp, ec);
            return Status::Fail(path + ".bak: cannot keep the backup (" + ec.message() + "); " + path +
                                " is unchanged");
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return Status::Fail(path + ": cannot replace the file (" + ec.message() + "); it is unchanged");
    }
    return {};
}

std::vector<BoardData::CellDataSave> BoardData::FromCells(int amountOnRow, const std::vector<bool>& drowed,
                                                          const std::vector<bool>& blocked) {
    std::vector<CellDataSave> out;
    size_t count = std::min(drowed.size(), blocked.size());
    if (amountOnRow > 0) count = std::min(count, size_t(amountOnRow) * size_t(amountOnRow));
    for (size_t i = 0; i < count; ++i)
        if (drowed[i] || blocked[i]) out.emplace_back(int(i), drowed[i], blocked[i]);
    return out;
}
