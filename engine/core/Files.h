#pragma once
/// @file Files the game reads and writes at its edges: reads that look at a
/// file before reading it, output files that never replace what is not a
/// regular file, and the time stamp of kept copies.
///
/// @code
///   auto text = engine::ReadRegularFile("script.json", 64 << 20);  // refuses a FIFO, /dev/zero, a huge file
///   auto out = engine::OutputFile::Open("shot.png");
///   if (out) { out->Write(bytes.data(), bytes.size()); Status st = out->Commit(); }
/// @endcode

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

/// The current UTC time as 20270105T015100Z, for names of kept copies.
std::string UtcStamp();

/// Reads a whole regular file of at most maxBytes. Anything else (a folder, a
/// FIFO, a device, a file over the cap) is refused before a byte is read, with
/// one message that starts with the path.
Result<std::string> ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes);

/// An output file (screenshot, report, recording). A regular file or a new
/// path is written to a temporary file beside it and renamed over it only when
/// every write and the close succeeded, so a failed write leaves what was
/// there. A symbolic link is written through to its target (the link stays); a
/// FIFO or a device is written straight into. A file that is dropped without
/// Commit() leaves no temporary behind.
class OutputFile {
public:
    /// Opens the target for writing; the error names the path and the reason.
    static Result<OutputFile> Open(const std::string& path);
    /// Whether Open would succeed, without writing into the target: a probe
    /// file beside a regular target, write permission for a FIFO or device.
    static Status CheckWritable(const std::string& path);
    /// The file the bytes end up in: links of the last name followed, made absolute.
    static std::filesystem::path Resolve(const std::string& path);
    /// Open, one Write of all of bytes, Commit: the first error, naming the path.
    static Status WriteWhole(const std::string& path, std::string_view bytes);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    /// Appends bytes; false (and Error() says why) on the first failure, after
    /// which every write fails.
    bool Write(const void* data, size_t bytes);
    /// Whether bytes already written can be rewritten (WriteAt): a temporary
    /// regular file can, a FIFO or device cannot.
    bool Seekable() const { return !temporary.empty(); }
    /// Rewrites bytes at offset (Seekable() only).
    bool WriteAt(uint64_t offset, const void* data, size_t bytes);
    /// Closes the file and, for a temporary one, renames it over the target.
    Status Commit();
    /// Closes the file leaving the target as it was (a temporary is removed).
    void Abandon() { drop(); }
    const std::string& Error() const { return error; }
    const std::string& Path() const { return path; }

private:
    OutputFile() = default;
    void drop();
    bool writeAll(const void* data, size_t bytes, std::optional<uint64_t> offset);

    int fd = -1;
    std::string path;       // as given, for messages
    std::string target;     // where the bytes end up
    std::string temporary;  // empty: written straight into the target
    std::string error;
};

}  // namespace engine
