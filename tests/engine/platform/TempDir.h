/*
 * Gives a test its own folder on disk and whole-file byte helpers; the folder lasts from
 * construction until the TempDir goes out of scope.
 */
#pragma once
// A fresh folder for one test, removed afterwards.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

struct TempDir {
    std::filesystem::path Path;
    TempDir() {
        static std::atomic<int> n{0};
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
        // Parameterised gtest names contain '/', which would otherwise split the name into nested
        // folders.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps parallel test processes apart, the counter several folders within
        // one process.
        Path = std::filesystem::temp_directory_path() /
               ("burrow-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, so the destructor
        // ignores it.
        std::filesystem::remove_all(Path, ec);
    }
    std::filesystem::path operator/(const std::string& p) const { return Path / p; }
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
