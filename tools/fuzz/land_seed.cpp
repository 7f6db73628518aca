// Writes the land index fuzz target's seeds: small hand-made indexes (an island, a box across
// the date line, a closure) in the target's input form, into the folder given.
//   mrv_land_fuzz_seed FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "land_fuzz_input.hpp"
#include "land_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mrv_land_fuzz_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    mrv::land_writer::LandShapes island;
    const mrv::geometry::LonLat ring[] = {{10.0, 10.0}, {10.3, 10.0}, {10.0, 10.23}};
    island.add_ring(ring);
    mrv::land_writer::LandShapes dateline;
    dateline.add_box(179.8, -0.2, 180.3, 0.1);
    mrv::land_writer::LandShapes closed = island;
    closed.closures.push_back({"Gap", {{10.05, 10.25}, {10.1, 10.25}, {10.1, 10.28}}, std::nullopt});

    const std::pair<const char*, const mrv::land_writer::LandShapes*> seeds[] = {
        {"island", &island}, {"dateline", &dateline}, {"closure", &closed}};
    for (const auto& [name, shapes] : seeds) {
        const std::string input = mrv::land_fuzz::encode(mrv::land_writer::build_index(*shapes));
        std::ofstream out(folder + "/seed-" + name + ".bin", std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write the seed %s in %s\n", name, folder.c_str());
            return 1;
        }
    }
    return 0;
}
