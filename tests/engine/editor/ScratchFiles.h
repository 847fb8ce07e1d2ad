#pragma once
// Files for editor tests that write content: each test gets a folder of its
// own, named after it, so parallel test processes never share one.
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace editortest {

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// An empty folder under the temporary directory for the running test.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    auto root =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    return root;
}

}  // namespace editortest
