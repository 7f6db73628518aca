// Writes the packaged boats' polar files and their index into a rules directory:
//     mrv_polar_gen rules
// gives rules/boats/<id>.json and rules/boats.json. Run once; its output is committed.
#include <cstdio>
#include <filesystem>

#include "plausible_polar.hpp"
#include "polar_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RULES_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    using namespace mrv::polars;
    for (const BoatRecipe& recipe : packaged_boats()) {
        const auto path = dir / "boats" / (recipe.id + ".json");
        if (auto r = write_text(path, pretty_json(polar_document(plausible_polar(recipe)))); !r) {
            std::fprintf(stderr, "%s\n", r.error().chain().c_str());
            return 1;
        }
    }
    if (auto r = write_text(dir / "boats.json", pretty_json(boat_index_document(packaged_boats()))); !r) {
        std::fprintf(stderr, "%s\n", r.error().chain().c_str());
        return 1;
    }
    return 0;
}
