// mrv_grib_write OUT [--packing simple|complex|jpeg|png|ccsds] [--grid NIxNJ] [--step DEG]
//                    [--param D.C.N] [--lead HOURS] [--amplitude A]
// Writes one message of a smooth field on a global grid from 90 N, 0 E (0.25 degree, 1440x721,
// GFS 10 m u-wind at lead 0 by default).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grib_writer.hpp"

using namespace mrv::grib_writer;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s OUT [--packing P] [--grid NIxNJ] [--step DEG] [--param D.C.N] "
                     "[--lead HOURS] [--amplitude A]\n",
                     argv[0]);
        return 2;
    }
    // The recipe's own defaults describe a tiny 4 x 3 grid with simple packing, so the global grid
    // is set here. Its rows run from 90 down to 90 - 720 * 0.25 = -90, and its columns from 0 to
    // 1439 * 0.25 = 359.75.
    MessageRecipe recipe;
    recipe.ni = 1440;
    recipe.nj = 721;
    recipe.di = recipe.dj = 0.25;
    recipe.packing = Packing::complex;
    double amplitude = 20;
    // Options come as key and value pairs after the output path; the bound on i + 1 keeps the read
    // of the value inside argv.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string_view key = argv[i];
        std::string value = argv[i + 1];
        if (key == "--packing") {
            bool known = false;
            for (Packing p : kPackings) {
                if (packing_name(p) == value) recipe.packing = p, known = true;
            }
            if (!known) return std::fprintf(stderr, "unknown packing %s\n", value.c_str()), 2;
        } else if (key == "--grid") {
            if (std::sscanf(value.c_str(), "%ldx%ld", &recipe.ni, &recipe.nj) != 2) return 2;
        } else if (key == "--step") {
            // One step serves both directions and is independent of --grid: a 360x181 grid needs
            // --step 1 to span the globe again.
            recipe.di = recipe.dj = std::atof(value.c_str());
        } else if (key == "--param") {
            if (std::sscanf(value.c_str(), "%d.%d.%d", &recipe.discipline, &recipe.category, &recipe.number) != 3)
                return 2;
        } else if (key == "--lead") {
            recipe.forecast_time = std::atol(value.c_str());
        } else if (key == "--amplitude") {
            amplitude = std::atof(value.c_str());
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // The field is made after the whole command line is read, since --grid and --amplitude may
    // come in either order and write_message insists on ni * nj values.
    recipe.values = wavy_values(recipe.ni, recipe.nj, amplitude);
    if (auto r = write_file(recipe, argv[1]); !r) {
        std::fprintf(stderr, "%s\n", r.error().chain().c_str());
        return 1;
    }
    return 0;
}
