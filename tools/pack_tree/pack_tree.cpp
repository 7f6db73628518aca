// mrv-pack-tree ROOT NAME OUT_DIR: packs a folder into the program. Lists ROOT with each
// directory's entries in byte order of their names and writes, in OUT_DIR, NAME.blob (every
// file's bytes, one after the other), NAME_blob.S (the blob taken in whole by the assembler, so
// it costs the compiler nothing) and NAME_index.cpp (the rows of the tree over the blob). A file
// is rewritten only when its contents change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Gathers the blob and the index rows in one walk, so that each row's offset matches the blob as
// built so far.
struct Packer {
    fs::path root;
    std::string blob;
    std::string rows;

    // A C string literal of the text, every byte outside plain ASCII written in octal.
    static std::string literal(const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (byte < 0x20 || byte >= 0x7f || c == '?') {
                // Always three digits, the most a C octal escape takes, so a digit that follows is
                // not swallowed: byte 1 and then '7' gives \0017. Escaping '?' prevents trigraphs.
                out += fmt::format("\\{:03o}", byte);
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    static std::string read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path.string());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Writes a directory's row, then its entries, going down into each subdirectory as it is met.
    // For a.txt of 3 bytes and d/b.txt of 5, the rows are the root with 2 entries, a.txt at 0 with
    // 3, d with 1 entry, and d/b.txt at 3 with 5.
    void add_dir(const fs::path& dir, const std::string& relative) {
        std::vector<fs::directory_entry> entries;
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Anything else is left out before the count is taken, so the count in the directory's
            // row equals the entries that follow it.
            if (entry.is_regular_file() || entry.is_directory()) entries.push_back(entry);
        }
        // directory_iterator gives no fixed order. Sorting makes the same folder produce the same
        // output, without which write_if_changed would rewrite needlessly.
        std::ranges::sort(entries, [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path().filename().string() < b.path().filename().string();
        });
        rows += fmt::format("    {{true, {}, 0, {}}},\n", literal(relative), entries.size());
        for (const auto& entry : entries) {
            const std::string name = entry.path().filename().string();
            // The root's relative path is empty, so its entries get no leading slash.
            const std::string path = relative.empty() ? name : relative + "/" + name;
            if (entry.is_directory()) {
                add_dir(entry.path(), path);
                continue;
            }
            const std::string bytes = read_file(entry.path());
            // The blob's size before appending is this file's offset, so the row has to be made
            // first. An empty file gets length 0 and shares its offset with the next file.
            rows += fmt::format("    {{false, {}, {}, {}}},\n", literal(path), blob.size(), bytes.size());
            blob += bytes;
        }
    }
};

// Leaving an equal file alone keeps its modification time, so a build that goes by times does not
// redo what depends on it. The existence test comes first because read_file throws on a missing
// file.
void write_if_changed(const fs::path& path, const std::string& text) {
    if (fs::exists(path) && Packer::read_file(path) == text) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mrv-pack-tree ROOT NAME OUT_DIR\n");
        return 2;
    }
    try {
        const fs::path root = argv[1];
        const std::string name = argv[2];
        const fs::path out = argv[3];
        fs::create_directories(out);
        Packer packer{root, {}, {}};
        packer.add_dir(root, "");
        // The assembler file defines this symbol and the index declares it, so both must use the
        // same spelling. NAME also ends the name of a C++ function, so it may hold only characters
        // valid in an identifier.
        const std::string symbol = "mrv_packed_" + name;
        // Made absolute because the assembler looks up a relative .incbin path from its own
        // working folder or include paths, not from OUT_DIR.
        const fs::path blob_path = fs::absolute(out / (name + ".blob"));
        write_if_changed(blob_path, packer.blob);
        // The closing zero byte gives the symbol storage even when the blob is empty, and the last
        // section tells the linker that no executable stack is needed. This text holds only the
        // blob's path, so it stays the same when the contents change: a build has to treat the
        // blob as an input of its own.
        write_if_changed(out / (name + "_blob.S"), fmt::format("    .section .rodata\n"
                                                               "    .global {0}\n"
                                                               "    .type {0}, @object\n"
                                                               "    .balign 16\n"
                                                               "{0}:\n"
                                                               "    .incbin {1}\n"
                                                               "    .byte 0\n"
                                                               "    .section .note.GNU-stack,\"\",@progbits\n",
                                                               symbol, Packer::literal(blob_path.string())));
        // Doubled braces come out as single ones. extern "C" keeps the array's name unmangled so
        // that it matches the assembler's label.
        write_if_changed(out / (name + "_index.cpp"),
                         fmt::format("// Made by mrv-pack-tree from {0}: not to be edited.\n"
                                     "#include \"app/packaged_tree.hpp\"\n\n"
                                     "extern \"C\" const unsigned char {1}[];\n\n"
                                     "namespace mrv::app {{\n"
                                     "namespace {{\n"
                                     "constexpr PackedRow kRows[] = {{\n{2}}};\n"
                                     "}}  // namespace\n\n"
                                     "const TreeEntry& packaged_{3}() {{\n"
                                     "    static const TreeEntry tree = tree_from_rows(kRows, {1});\n"
                                     "    return tree;\n"
                                     "}}\n\n"
                                     "}}  // namespace mrv::app\n",
                                     root.string(), symbol, packer.rows, name));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mrv-pack-tree: %s\n", e.what());
        return 1;
    }
    return 0;
}
