/*
 * Checks that read_text_file hands back the bytes of a UTF-8 file unchanged and otherwise fails
 * with a fixed error text. Each test writes its inputs through the fixture into a temporary
 * directory, then compares the returned text or the whole error chain.
 */
#include "base/text_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace mrv {
namespace {

namespace fs = std::filesystem;

class TextFile : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        // The temporary stream closes at the end of this statement, so the bytes can be read once
        // the path is returned; binary mode keeps "\r\n" untranslated.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    test_support::TempDir tmp_{"mrv-text-file"};
    // Must stay declared after tmp_, since members are initialised in declaration order.
    const fs::path dir_ = tmp_.path();
};

TEST_F(TextFile, ReadsUtf8AsItIs) {
    const std::string bytes = "\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9\"}\r\n" + std::string(200000, ' ');
    auto text = read_text_file(write("a.json", bytes));
    ASSERT_TRUE(text.has_value()) << text.error().chain();
    EXPECT_EQ(*text, bytes);
    EXPECT_EQ(read_text_file(write("empty", "")).value(), "");
}

TEST_F(TextFile, RefusesWhatIsNotReadableUtf8) {
    EXPECT_EQ(read_text_file(dir_ / "none").error().chain(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_text_file(dir_).error().chain(), "Is a directory (os error 21)");
    EXPECT_EQ(read_text_file(write("latin1", "caf\xE9")).error().chain(), "stream did not contain valid UTF-8");
    // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 excludes.
    EXPECT_EQ(read_text_file(write("surrogate", "\xED\xA0\x80")).error().chain(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace mrv
