#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace engine {

namespace fs = std::filesystem;

std::string UtcStamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

namespace {

std::string why(int err) { return std::strerror(err); }

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

Result<std::string> ReadRegularFile(const fs::path& path, uint64_t maxBytes) {
    using R = Result<std::string>;
    const std::string name = path.string();
    // Non-blocking, so that opening a FIFO does not wait for a writer; what
    // was opened is looked at before anything is read.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return R::Fail(name + ": cannot be read (" + why(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return R::Fail(name + ": cannot be read (" + why(e) + ")");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return R::Fail(name + ": is " + kindOf(st.st_mode) + ", not a file that can be read");
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return R::Fail(name + ": is larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(st.st_size) +
                       ")");
    }
    std::string bytes;
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    // One byte more than the cap is asked for: a file that grows while it is
    // read is refused too.
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) break;
            bytes.resize(std::min<uint64_t>(maxBytes + 1, bytes.size() + 65536));
        }
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return R::Fail(name + ": cannot be read (" + why(e) + ")");
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got > maxBytes) return R::Fail(name + ": is larger than " + std::to_string(maxBytes) + " bytes");
    bytes.resize(got);
    return bytes;
}

fs::path OutputFile::Resolve(const std::string& given) {
    std::error_code ec;
    fs::path p = fs::absolute(given, ec);
    if (ec) p = given;
    // Links are followed one by one (a link to a path that does not exist yet
    // is written through too); a loop ends at the last name reached.
    for (int hops = 0; hops < 40; ++hops) {
        auto st = fs::symlink_status(p, ec);
        if (ec || !fs::is_symlink(st)) break;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    // Not normalised: ".." after a linked folder means what the system says.
    return p;
}

Status OutputFile::CheckWritable(const std::string& given) {
    fs::path target = Resolve(given);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Status::Fail(given + " is a directory");
        if (!S_ISREG(st.st_mode)) {
            if (::access(target.c_str(), W_OK) != 0)
                return Status::Fail(given + " cannot be written (" + why(errno) + ")");
            return {};
        }
    }
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return Status::Fail(given + " cannot be written (" + why(errno) + ")");
    // A probe beside the file where the temporary will be (permissions alone
    // say nothing for root).
    static std::atomic<int> serial{0};
    std::string probe = target.string() + ".probe-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Status::Fail(given + " cannot be written (" + why(errno) + ")");
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

Result<OutputFile> OutputFile::Open(const std::string& given) {
    using R = Result<OutputFile>;
    OutputFile f;
    f.path = given;
    f.target = Resolve(given).string();
    struct stat st {};
    bool exists = ::stat(f.target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return R::Fail("cannot write " + given + ": it is a directory");
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO or a device takes the bytes as they come; replacing it with
        // a regular file would break whatever reads it.
        f.fd = ::open(f.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (f.fd < 0) return R::Fail("cannot write " + given + ": " + why(errno));
        return f;
    }
    // A file its owner made read-only stays as it is, as an overwrite in place would.
    if (exists && ::access(f.target.c_str(), W_OK) != 0) return R::Fail("cannot write " + given + ": " + why(errno));
    // Permissions of the file it replaces; a new file gets the usual ones.
    mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    static std::atomic<int> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        f.temporary = f.target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        f.fd = ::open(f.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (f.fd >= 0 || errno != EEXIST) break;
    }
    if (f.fd < 0) {
        f.temporary.clear();
        return R::Fail("cannot write " + given + ": " + why(errno));
    }
    if (exists) (void)::fchmod(f.fd, mode);  // the umask does not narrow a replaced file's permissions
    return f;
}

Status OutputFile::WriteWhole(const std::string& path, std::string_view bytes) {
    auto out = Open(path);
    if (!out) return Status::Fail(out.Error());
    out->Write(bytes.data(), bytes.size());  // a failure is kept and told by Commit
    return out->Commit();
}

OutputFile::OutputFile(OutputFile&& o) noexcept
    : fd(o.fd),
      path(std::move(o.path)),
      target(std::move(o.target)),
      temporary(std::move(o.temporary)),
      error(std::move(o.error)) {
    o.fd = -1;
    o.temporary.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        drop();
        fd = o.fd;
        path = std::move(o.path);
        target = std::move(o.target);
        temporary = std::move(o.temporary);
        error = std::move(o.error);
        o.fd = -1;
        o.temporary.clear();
    }
    return *this;
}

OutputFile::~OutputFile() { drop(); }

void OutputFile::drop() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
}

// Writes all of `bytes`, at `offset` when it is given (a seekable file) or at
// the file's position; short writes and interruptions are taken up again.
bool OutputFile::writeAll(const void* data, size_t bytes, std::optional<uint64_t> offset) {
    auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = offset ? ::pwrite(fd, p, bytes, off_t(*offset)) : ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + path + ": " + (n < 0 ? why(errno) : std::string("nothing was written"));
            return false;
        }
        p += n;
        bytes -= size_t(n);
        if (offset) *offset += uint64_t(n);
    }
    return true;
}

bool OutputFile::Write(const void* data, size_t bytes) {
    if (!error.empty()) return false;
    if (fd < 0) {
        error = "cannot write " + path + ": the file is closed";
        return false;
    }
    return writeAll(data, bytes, std::nullopt);
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t bytes) {
    if (!error.empty()) return false;
    if (!Seekable() || fd < 0) {
        error = "cannot write " + path + ": it cannot be rewritten in place";
        return false;
    }
    return writeAll(data, bytes, offset);
}

Status OutputFile::Commit() {
    if (!error.empty()) {
        drop();
        return Status::Fail(error);
    }
    if (fd < 0) return Status::Fail("cannot write " + path + ": the file is closed");
    // A full disk may show only at the close (delayed allocation, NFS).
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) {
        error = "cannot write " + path + ": " + why(errno);
        drop();
        return Status::Fail(error);
    }
    if (!temporary.empty()) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            error = "cannot write " + path + ": " + why(errno);
            drop();
            return Status::Fail(error);
        }
        temporary.clear();
    }
    return {};
}

}  // namespace engine
