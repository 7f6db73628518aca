#pragma once
// The shared temporary folder with a writer of small files in it.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace mrv::api::testing_support {

class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("mrv-api") {}

    // Writes `text` to the relative path, making its folders.
    std::filesystem::path write(const std::string& relative, const std::string& text) const {
        const auto file = path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

}  // namespace mrv::api::testing_support
