#pragma once
// A fresh folder under the system's temporary directory, made for one test and removed with
// everything in it when the test ends. Its name is unique (mkdtemp), so suites that run in
// parallel never share one.
#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace mrv::test_support {

class TempDir {
public:
    // `prefix` names the folder for whoever finds it left behind ("mrv-fetch").
    explicit TempDir(const std::string& prefix = "mrv-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace mrv::test_support
