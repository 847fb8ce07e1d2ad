#include "engine/content/ContentFile.h"

#include <filesystem>
#include <fstream>

namespace engine {

Result<std::string> ReadContentFile(const std::string& path, size_t maxBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return Result<std::string>::Fail(path + ": is a folder, not a file");
    auto size = fs::file_size(path, ec);
    if (ec) return Result<std::string>::Fail(path + ": cannot read the file (" + ec.message() + ")");
    if (size > maxBytes)
        return Result<std::string>::Fail(path + ": the file is " + std::to_string(size) + " bytes, more than the " +
                                         std::to_string(maxBytes) + " allowed");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<std::string>::Fail(path + ": cannot open the file");
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    text.resize(size_t(in.gcount()));
    if (in.bad()) return Result<std::string>::Fail(path + ": reading failed");
    return text;
}

}  // namespace engine
