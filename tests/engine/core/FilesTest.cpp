// Reads that look before they read, and output files that replace only what
// is a regular file.
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "tests/engine/platform/TempDir.h"
#include "tests/support/FileSizeLimit.h"

namespace fs = std::filesystem;
using engine::OutputFile;
using engine::ReadRegularFile;

namespace {

// Looks for the name parts of temporaries and of write probes, in the folder itself and not below
// it. A test that writes into a subfolder has to check there on its own.
bool leftovers(const TempDir& dir) {
    for (auto& e : fs::directory_iterator(dir.Path))
        if (e.path().filename().string().find(".tmp-") != std::string::npos ||
            e.path().filename().string().find(".probe-") != std::string::npos)
            return true;
    return false;
}

// Reads a FIFO to its end on another thread.
std::future<std::string> drain(const fs::path& fifo) {
    // launch::async is needed: a deferred read would start only at get(), while the writer's open
    // waits for a reader. The path is captured by value because the thread may outlast the
    // caller's. The future's destructor waits for the read to end, so a FIFO that nobody writes to
    // hangs the test.
    return std::async(std::launch::async, [fifo] { return ReadFile(fifo); });
}

TEST(ReadRegularFile, RefusesWhatIsNotAFileUnderTheCapBeforeReading) {
    TempDir dir;
    WriteFile(dir / "small.json", "[1, 2]");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // /dev/zero never ends, so a read without a check of the file's kind would go on for good. The
    // link also shows that the kind reported is the target's.
    fs::create_symlink("/dev/zero", dir / "zero");
    {
        // 3 GiB that take no room: refused by its size, never read.
        int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int. The
        // result, 3221225472, is the size quoted in the message for "huge".
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
        ::close(fd);
    }
    struct Case {
        const char* name;
        // Joined to the full path, this must equal the whole error, not just occur in it.
        const char* message;  // empty: read
    };
    const Case cases[] = {
        {"small.json", ""},
        {"folder", ": is a folder, not a file that can be read"},
        {"fifo", ": is a FIFO, not a file that can be read"},
        {"zero", ": is a device, not a file that can be read"},
        {"huge", ": is larger than 1048576 bytes (3221225472)"},
        {"missing", ": cannot be read (No such file or directory)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto started = std::chrono::steady_clock::now();
        auto r = ReadRegularFile(dir / c.name, 1 << 20);
        // Five seconds is ample for a refusal. The clock is read only after the call returns, so a
        // read that blocks on the FIFO hangs here instead of failing this check.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "refused at once";
        if (!*c.message) {
            ASSERT_TRUE(r) << r.Error();
            EXPECT_EQ(r.Value(), "[1, 2]");
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.Error(), (dir / c.name).string() + c.message);
    }
}

// Each kind of target: what ends up there, and what it still is afterwards.
TEST(OutputFile, ReplacesOnlyRegularFilesAndWritesThroughLinksAndIntoFifos) {
    // make prepares an empty folder and returns the path to open; check looks at the result after
    // the commit. Both get the folder, since each case has its own.
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> make;  // the target; its content lands in what it returns
        std::function<void(const TempDir&)> check;
    };
    const Case cases[] = {
        {"a new file", [](const TempDir& d) { return d / "new.txt"; },
         [](const TempDir& d) { EXPECT_EQ(ReadFile(d / "new.txt"), "fresh"); }},
        {"an existing file keeps its permissions",
         [](const TempDir& d) {
             WriteFile(d / "old.txt", "old bytes");
             // Mode 640 is not what a new file gets under the common umask of 022 (644), so a
             // replacement that forgot to copy the permissions would show.
             fs::permissions(d / "old.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             return d / "old.txt";
         },
         [](const TempDir& d) {
             EXPECT_EQ(ReadFile(d / "old.txt"), "fresh");
             EXPECT_EQ(fs::status(d / "old.txt").permissions(),
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
        {"a link to a file",
         [](const TempDir& d) {
             fs::create_directory(d / "real");
             WriteFile(d / "real" / "target.txt", "old");
             // The link's text is relative, so it counts from the folder the link is in, not from
             // the working directory.
             fs::create_symlink("real/target.txt", d / "link.txt");
             return d / "link.txt";
         },
         [](const TempDir& d) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d / "link.txt"))) << "the link stays a link";
             EXPECT_EQ(ReadFile(d / "real" / "target.txt"), "fresh");
             // leftovers() does not look into subfolders, and a temporary beside the link's target
             // would be in this one.
             int n = 0;
             for ([[maybe_unused]] auto& e : fs::directory_iterator(d / "real")) ++n;
             EXPECT_EQ(n, 1) << "no temporary left beside the target";
         }},
        {"a link to a file not there yet",
         [](const TempDir& d) {
             // An existence check that follows links says there is nothing here, yet the write
             // must create later.txt and not put a file in place of the link.
             fs::create_symlink("later.txt", d / "dangling.txt");
             return d / "dangling.txt";
         },
         [](const TempDir& d) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d / "dangling.txt")));
             EXPECT_EQ(ReadFile(d / "later.txt"), "fresh");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path target = c.make(dir);
        // Asked before Open on the same target, so a probe file it forgot to remove would still be
        // found by leftovers() at the end.
        ASSERT_TRUE(OutputFile::CheckWritable(target.string()));
        auto out = OutputFile::Open(target.string());
        ASSERT_TRUE(out) << out.Error();
        EXPECT_TRUE(out->Seekable());
        ASSERT_TRUE(out->Write("fre", 3));
        ASSERT_TRUE(out->Write("sh", 2));
        ASSERT_TRUE(out->Commit());
        c.check(dir);
        EXPECT_FALSE(leftovers(dir));
    }
}

TEST(OutputFile, AFifoIsWrittenIntoAndStaysAFifo) {
    TempDir dir;
    fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No reader has the FIFO open yet, so this check must not wait for one.
    ASSERT_TRUE(OutputFile::CheckWritable(fifo.string()));
    auto got = drain(fifo);
    auto out = OutputFile::Open(fifo.string());
    ASSERT_TRUE(out) << out.Error();
    EXPECT_FALSE(out->Seekable());
    EXPECT_FALSE(out->WriteAt(0, "x", 1)) << "a stream cannot be rewritten";
    // The new file is opened before the assignment drops the old one. A moment with no writer at
    // all could look like the end of the data to the reader.
    out = OutputFile::Open(fifo.string());  // the failed one is gone; a fresh one
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Write("through the pipe", 16));
    ASSERT_TRUE(out->Commit());
    // get() returns once the reader sees the end, which needs the writing side closed. out is
    // still alive here, so Commit must have closed it.
    EXPECT_EQ(got.get(), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_FALSE(leftovers(dir));
}

// /dev/full is only written to, through a link of our own: it is a device and
// must stay one.
TEST(OutputFile, AFullDeviceFailsTheWriteAndStaysADevice) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    fs::create_symlink("/dev/full", dir / "full.png");
    for (fs::path target : {fs::path("/dev/full"), dir / "full.png"}) {
        SCOPED_TRACE(target.string());
        auto out = OutputFile::Open(target.string());
        ASSERT_TRUE(out) << out.Error();
        // Seven bytes would fit into any buffer, so the error shows here only if Write hands them
        // to the device at once.
        EXPECT_FALSE(out->Write("no room", 7));
        EXPECT_NE(out->Error().find("No space left on device"), std::string::npos) << out->Error();
        auto st = out->Commit();
        EXPECT_FALSE(st);
        // The error names the path as the caller gave it: for the link that is full.png, not the
        // device behind it.
        EXPECT_NE(st.Error().find(target.string()), std::string::npos) << st.Error();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "full.png")));
    EXPECT_FALSE(leftovers(dir));
}

// A write that fails half way (a file-size limit, as a full disk would) leaves
// the file that was there as it was, and no temporary.
TEST(OutputFile, AFailedWriteLeavesTheOldFile) {
    TempDir dir;
    fs::path target = dir / "report.json";
    WriteFile(target, "the old report");
    // The outcome comes back as an exit code: 3 if the file could not be opened, 4 if the write or
    // commit did not fail as expected, 0 if both failed with the system's "File too large". The
    // 100000 bytes are far above the limit of 4096.
    int code = testsupport::ExitCodeWithFileSizeLimit(4096, [&] {
        auto out = OutputFile::Open(target.string());
        if (!out) return 3;
        std::string big(100000, 'x');
        bool wrote = out->Write(big.data(), big.size());
        auto st = out->Commit();
        return !wrote && !st && st.Error().find("File too large") != std::string::npos ? 0 : 4;
    });
    ASSERT_GE(code, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(target), "the old report");
    EXPECT_FALSE(leftovers(dir));
}

TEST(OutputFile, DroppedWithoutCommitLeavesNothingAndFoldersAreRefused) {
    TempDir dir;
    {
        auto out = OutputFile::Open((dir / "half.png").string());
        ASSERT_TRUE(out);
        // Left uncommitted on purpose: the closing brace destroys out, and the checks below run
        // after that.
        out->Write("half", 4);
    }
    EXPECT_FALSE(fs::exists(dir / "half.png"));
    EXPECT_FALSE(leftovers(dir));
    auto folder = OutputFile::Open(dir.Path.string());
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.Error().find("is a directory"), std::string::npos);
    EXPECT_FALSE(OutputFile::CheckWritable((dir / "no" / "such" / "x.png").string()));
    EXPECT_FALSE(leftovers(dir));
}

}  // namespace
