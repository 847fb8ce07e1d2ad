/*
 * Checks reading, writing and editing of board files, where a board is either a list of records or
 * a square text map. Parse turns text into a DataList of cells plus a Shape that remembers how the
 * file was laid out. Write turns the two back into text, and WithCells applies painted cells in
 * between. The tests feed text in directly, or go through LoadNamed, LoadFile and
 * WriteFileAtomically for files on disk. They share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "digging/BoardData.h"

using Cell = BoardData::CellDataSave;

namespace {
// Binary mode keeps CR and LF bytes as they are, which the byte-for-byte comparisons below depend
// on. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

// Pos is not held to the board's range at this stage: -5 and 99999 both load. Flags left out of a
// record read as false, and two records for 130 stay two entries, neither merged nor sorted.
TEST(BoardDataTest, RecordsKeepTheirOrderAndDuplicates) {
    auto r = BoardData::Parse(R"({"records": [
        {"Pos": 130, "Drowed": true},
        {"Pos": -5, "Blocked": true},
        {"Pos": 130, "Drowed": false, "Blocked": true},
        {"Pos": 99999}
    ]})",
                              "t.json");
    // ASSERT rather than EXPECT, because the lines after it read the parsed data, which a failed
    // parse does not have.
    ASSERT_TRUE(r) << r.Error();
    EXPECT_EQ(r->Shape.Form, BoardData::FileForm::Records);
    EXPECT_EQ(r->DataList,
              (std::vector<Cell>{{130, true, false}, {-5, false, true}, {130, false, true}, {99999, false, false}}));
}

// A map character at row r, column c becomes Pos = r * AmountOnRow + c. In the 4 by 4 map below,
// 'o' at row 1, column 1 is 5 (Drowed), '#' beside it is 6 (Blocked), '@' at row 2, column 2 is 10
// (both), and '#' at row 3, column 0 is 12. Dots produce no record.
TEST(BoardDataTest, MapAndRecordsLoadTheSameData) {
    // Row r is board x = r, column c is board y = c.
    auto map = BoardData::Parse(R"({"map": [
        "....",
        ".o#.",
        "..@.",
        "#..."
    ]})",
                                "m.json");
    ASSERT_TRUE(map) << map.Error();
    auto records = BoardData::Parse(R"({"AmountOnRow": 4, "records": [
        {"Pos": 5, "Drowed": true, "Blocked": false},
        {"Pos": 6, "Drowed": false, "Blocked": true},
        {"Pos": 10, "Drowed": true, "Blocked": true},
        {"Pos": 12, "Drowed": false, "Blocked": true}
    ]})",
                                    "r.json");
    ASSERT_TRUE(records) << records.Error();
    EXPECT_EQ(map->DataList, records->DataList);
    // The map text gives no size, so the 4 comes from its rows.
    EXPECT_EQ(map->Shape.AmountOnRow, 4);
    // Each form written and read again gives the same list.
    for (auto form : {BoardData::FileForm::Records, BoardData::FileForm::Map}) {
        // Passing a form overrides the one the data was read in, so this covers map to records as
        // well as map to map.
        auto again = BoardData::Parse(map->Write(form), "again.json");
        ASSERT_TRUE(again) << again.Error();
        EXPECT_EQ(again->DataList, map->DataList);
        EXPECT_EQ(again->Shape.Form, form);
    }
}

TEST(BoardDataTest, BadFilesNameFileLineAndFault) {
    struct Case {
        const char* What;
        const char* Text;
        std::vector<const char*> Expected;  // parts of the one error
    } cases[] = {
        {"empty", "", {"bad.json: line 1", "empty"}},
        {"not JSON", "{\"records\": [\n{\"Pos\": 1,,}]}", {"bad.json: line 2", "object key"}},
        {"cut short", "{\"records\": [\n{\"Pos\": 1}", {"line 2", "end of input"}},
        {"trailing text", "{\"map\": [\".\"]} x", {"line 1", "expected end of input"}},
        {"top level array", "[1, 2]", {"line 1", "an array, expected an object"}},
        {"neither form", "{\"AmountOnRow\": 4}", {"exactly one of"}},
        {"both forms", "{\"map\": [\".\"], \"records\": []}", {"exactly one of"}},
        {"unknown key", "{\"records\": [],\n \"Mapp\": 1}", {"line 2", "unknown key \"Mapp\""}},
        {"records not a list", "{\"records\": {}}", {"\"records\" is an object, expected an array"}},
        {"record not an object", "{\"records\": [\n\n 5]}", {"line 3", "record 0", "a number, expected an object"}},
        {"Pos a string", "{\"records\": [{\"Pos\": 1}, {\"Pos\": \"7\"}]}", {"record 1", "Pos is a string"}},
        {"Pos a fraction", "{\"records\": [{\"Pos\": 1.5}]}", {"Pos is a fraction"}},
        {"Pos too big", "{\"records\": [{\"Pos\": 4294967296}]}", {"32-bit"}},
        {"Pos huge", "{\"records\": [{\"Pos\": 1e400}]}", {"out of range"}},
        {"Pos missing", "{\"records\": [{\"Drowed\": true}]}", {"Pos is missing"}},
        {"flag a number", "{\"records\": [\n{\"Pos\": 1, \"Blocked\": 1}]}", {"line 2", "Blocked is a number"}},
        {"misspelt field", "{\"records\": [{\"Pos\": 1, \"Drowd\": true}]}", {"unknown field \"Drowd\""}},
        {"short row", "{\"map\": [\n\"...\",\n\"..\",\n\"...\"]}", {"line 3", "row 1 has 2 characters, expected 3"}},
        {"long row", "{\"map\": [\"..\", \"...\"]}", {"row 1 has 3 characters, expected 2"}},
        {"not square", "{\"map\": [\"..\"]}", {"row 0 has 2 characters, expected 1"}},
        {"unknown character", "{\"map\": [\"..\",\n\".x\"]}", {"line 2", "row 1, column 1", "unknown character 'x'"}},
        {"row not a string", "{\"map\": [\"..\", 7]}", {"row 1 is a number"}},
        {"empty map", "{\"map\": []}", {"0 rows"}},
        {"map size disagrees", "{\"AmountOnRow\": 3, \"map\": [\".\"]}", {"1 rows but AmountOnRow is 3"}},
        {"AmountOnRow out of range", "{\"AmountOnRow\": 5000, \"records\": []}", {"AmountOnRow must be"}},
        {"duplicate key", "{\"records\": [], \"records\": []}", {"appears twice"}},
        {"duplicate field",
         "{\"records\": [\n{\"Pos\": 1, \"Pos\": 2}]}",
         {"line 2", "record 0", "\"Pos\" appears twice"}},
        {"nested in a row", "{\"map\": [[\".\"]]}", {"row 0 is an array, expected a string"}},
        {"more rows than columns", "{\"map\": [\"..\", \"..\",\n \"..\"]}", {"line 2", "row 2", "more rows"}},
        {"deep nesting",
         "{\"records\": [[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]}",
         {"record 0: is an array, expected an object"}},
    };
    for (auto& c : cases) {
        auto r = BoardData::Parse(c.Text, "bad.json");
        // A text that is wrongly accepted ends the whole test here, so the cases after it do not
        // run.
        ASSERT_FALSE(r) << c.What;
        for (const char* part : c.Expected)
            EXPECT_NE(r.Error().find(part), std::string::npos) << c.What << ": " << r.Error();
        // rfind with position 0 can match only at the very start, so this demands the file name as
        // a prefix, not just somewhere in the message.
        EXPECT_EQ(r.Error().rfind("bad.json: ", 0), 0u) << c.What << ": " << r.Error();
    }
    // A record of 100,000 keys (the kind of file that once took the reader
    // quadratic time) stops at its first stray key.
    std::string manyKeys = "{\"records\": [{\"Pos\": 1";
    for (int i = 0; i < 100000; ++i) manyKeys += ",\n \"k" + std::to_string(i) + "\": 1";
    auto many = BoardData::Parse(manyKeys + "}]}", "bad.json");
    ASSERT_FALSE(many);
    EXPECT_EQ(many.Error(), "bad.json: line 2: record 0: unknown field \"k0\" (fields: Pos, Drowed, Blocked)");
    // A byte-order mark is accepted.
    EXPECT_TRUE(BoardData::Parse("\xEF\xBB\xBF{\"records\": []}", "bom.json"));
}

TEST(BoardDataTest, FilesByNameAndAtomicWrites) {
    // A name is a bare file stem: separators of either kind, spaces and the empty name are
    // refused. LoadNamed adds the .json ending itself, as the next error shows.
    for (const char* bad : {"../secret", "/etc/passwd", "a b", "", "x\\y"}) EXPECT_FALSE(BoardData::IsSafeName(bad));
    auto missing = BoardData::LoadNamed("no_such_board_file");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("no_such_board_file.json"), std::string::npos);
    EXPECT_FALSE(BoardData::LoadNamed("../../etc/passwd"));

    namespace fs = std::filesystem;
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("burrow_boarddata_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "b.json").string();
    ASSERT_TRUE(BoardData::WriteFileAtomically(path, "first"));
    // The first write had no earlier content to keep, so there is no backup yet. The second write
    // must leave "first" in the .bak file and no .tmp file behind.
    EXPECT_FALSE(fs::exists(path + ".bak"));
    ASSERT_TRUE(BoardData::WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadAll(path), "second");
    EXPECT_EQ(ReadAll(path + ".bak"), "first");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A folder that cannot be written leaves nothing half-written behind.
    auto s = BoardData::WriteFileAtomically((dir / "missing" / "c.json").string(), "x");
    // The folder "missing" was never made, and the writer is expected to report that, not create
    // it.
    EXPECT_FALSE(s);
    EXPECT_NE(s.Error().find("cannot create"), std::string::npos);
    fs::remove_all(dir);
}

TEST(BoardDataTest, ShippedSamplesLoad) {
    auto records = BoardData::LoadNamed("sample_records");
    auto map = BoardData::LoadNamed("sample_map");
    ASSERT_TRUE(records) << records.Error();
    ASSERT_TRUE(map) << map.Error();
    // The two samples describe one board in both forms, so a change to either file needs the same
    // change in the other, with the cells in the same order.
    EXPECT_EQ(records->DataList, map->DataList);
    EXPECT_FALSE(records->DataList.empty());
}

TEST(BoardDataTest, EveryShippedBoardFileWritesBackByteForByte) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(BoardData::ContentRoot() + "/boards")) {
        // Looks at the last extension only, so a backup such as b.json.bak is passed over.
        if (entry.path().extension() != ".json") continue;
        ++files;
        auto data = BoardData::LoadFile(entry.path().string());
        ASSERT_TRUE(data) << data.Error();
        // Write without a form uses the layout remembered from reading. A shipped file in a layout
        // that Shape cannot reproduce fails here, even if its data loads correctly.
        EXPECT_EQ(data->Write(), ReadAll(entry.path().string())) << entry.path();
    }
    // Without a minimum count, a folder holding no board files would pass with nothing compared.
    EXPECT_GE(files, 12);
}

// The cases vary indent, key order, line endings, final newline, byte-order mark and whether the
// size is given. Each must survive reading and writing, so that saving a board does not alter text
// nobody edited.
TEST(BoardDataTest, EachLayoutWritesBackAsItWasRead) {
    struct Case {
        const char* What;
        const char* Text;
    } cases[] = {
        {"map, one-space indent, size first", "{\n \"AmountOnRow\": 2,\n \"map\": [\n  \"o.\",\n  \"#@\"\n ]\n}\n"},
        {"map, size last", "{\n  \"map\": [\n    \"o.\",\n    \"..\"\n  ],\n  \"AmountOnRow\": 2\n}\n"},
        {"map, no size, tabs", "{\n\t\"map\": [\n\t\t\"o\"\n\t]\n}\n"},
        {"records, CRLF, no final newline",
         "{\r\n  \"AmountOnRow\": 4,\r\n  \"records\": [\r\n    {\"Pos\": 5, \"Drowed\": true, \"Blocked\": false}\r\n "
         " ]\r\n}"},
        {"records, empty", "{\n  \"records\": []\n}\n"},
        {"byte-order mark",
         "\xEF\xBB\xBF{\n  \"records\": [\n    {\"Pos\": 1, \"Drowed\": false, \"Blocked\": true}\n  ]\n}\n"},
    };
    for (const Case& c : cases) {
        auto data = BoardData::Parse(c.Text, "shape.json");
        ASSERT_TRUE(data) << c.What << ": " << data.Error();
        EXPECT_EQ(data->Write(), c.Text) << c.What;
    }
}

TEST(BoardDataTest, PaintedCellsChangeOnlyTheirOwnRowsAndRecords) {
    using Marks = BoardData::CellMarks;
    // A map: the painted cell's row, nothing else.
    auto map =
        BoardData::Parse("{\n \"AmountOnRow\": 3,\n \"map\": [\n  \"...\",\n  \".o.\",\n  \"..#\"\n ]\n}\n", "m.json");
    ASSERT_TRUE(map) << map.Error();
    // With three cells to a row, 4 is row 1, column 1, whose 'o' is cleared to a dot, and 6 is row
    // 2, column 0, which becomes '@' for both marks. The '#' at 8 shares that row and must stay.
    std::string painted = map->WithCells({{4, Marks{false, false}}, {6, Marks{true, true}}}).Write();
    EXPECT_EQ(painted, "{\n \"AmountOnRow\": 3,\n \"map\": [\n  \"...\",\n  \"...\",\n  \"@.#\"\n ]\n}\n");
    // Records: a painted cell's first record says it all, in its place; its
    // later ones go; an unmarked cell loses its records; a new one comes last.
    auto records = BoardData::Parse(R"({"records": [
        {"Pos": 1, "Drowed": true},
        {"Pos": 2, "Blocked": true},
        {"Pos": 1, "Blocked": true},
        {"Pos": 3, "Drowed": true}
    ]})",
                                    "r.json");
    ASSERT_TRUE(records) << records.Error();
    // Cell 1 keeps its first place but turns from Drowed to Blocked, and its second record goes.
    // Cell 2 is not painted and stays, 3 has no marks left and disappears, and 9 is added at the
    // end.
    auto after = records->WithCells({{1, Marks{false, true}}, {3, Marks{}}, {9, Marks{true, false}}});
    EXPECT_EQ(after.DataList, (std::vector<Cell>{{1, false, true}, {2, false, true}, {9, true, false}}));
    EXPECT_EQ(records->WithCells({}).DataList, records->DataList) << "nothing painted, nothing changes";
}
