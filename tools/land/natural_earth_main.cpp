// mrv_land_natural_earth LAND_TOPOJSON CLOSURES_JSON OUTPUT
// Builds a land index from a TopoJSON land topology (world-atlas's land-10m.json, object
// "land") and the closures (a JSON array of them, or the rules' object holding it under
// "closures"), for benchmarks and for running the program here.
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "land_writer.hpp"
#include "topojson_land.hpp"

namespace {

// Reads the bytes unchanged. An empty file gives an empty string, which the JSON parser later
// rejects.
mrv::Result<std::string> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return mrv::fail("cannot open {}", path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// at() and get() throw on a missing key or a wrong type, and the catch turns any of these into a
// single failure, so no partial list is returned.
mrv::Result<std::vector<mrv::land::Closure>> closures_from(const std::string& text) {
    try {
        std::vector<mrv::land::Closure> out;
        nlohmann::json document = nlohmann::json::parse(text);
        const nlohmann::json& list = document.is_object() ? document.at("closures") : document;
        for (const auto& c : list) {
            mrv::land::Closure closure{c.at("name").get<std::string>(), {}, std::nullopt};
            // Points are longitude first, the order in which the writer puts them out again.
            for (const auto& p : c.at("polygon"))
                closure.polygon.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
            // A null source counts as absent, since asking null for a string would throw.
            if (c.contains("source") && !c.at("source").is_null()) closure.source = c.at("source").get<std::string>();
            out.push_back(std::move(closure));
        }
        return out;
    } catch (const std::exception& e) {
        return mrv::fail("the closures cannot be read: {}", e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mrv_land_natural_earth LAND_TOPOJSON CLOSURES_JSON OUTPUT\n";
        return 2;
    }
    // Every step returns its failure from this lambda, so errors are printed in one place. Exit
    // status 2 means wrong usage and 1 a failed run.
    auto run = [&]() -> mrv::Result<void> {
        auto land = slurp(argv[1]);
        if (!land) return mrv::fail(land.error());
        auto closures_text = slurp(argv[2]);
        if (!closures_text) return mrv::fail(closures_text.error());
        auto closures = closures_from(*closures_text);
        if (!closures) return mrv::fail(closures.error().context(std::string("reading ") + argv[2]));
        mrv::land_writer::LandShapes shapes;
        shapes.source = "Natural Earth 1:10m land (world-atlas land-10m.json), public domain";
        // closures_json stays unset, so the index's closures section is made from this same list
        // that supplies the outlines.
        shapes.closures = std::move(*closures);
        // Must come before write_index, which only sees the edges gathered by then.
        if (auto r = mrv::land_writer::add_topojson_land(*land, "land", shapes); !r) {
            return mrv::fail(r.error().context(std::string("reading ") + argv[1]));
        }
        return mrv::land_writer::write_index(shapes, argv[3]);
    };
    if (auto r = run(); !r) {
        std::cerr << "mrv_land_natural_earth: " << r.error().chain() << "\n";
        return 1;
    }
    return 0;
}
