/*
 * Reads a TopoJSON topology and adds its polygon rings to the shapes as plane edges. Arcs are
 * decoded once into degrees, then each ring is joined from the arcs it names, unwrapped in
 * longitude and closed, with extra edges along the pole if it goes round one. Parsing and lookups
 * throw on bad input, and the public function turns that into a failed result.
 */
#include "topojson_land.hpp"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/wrap.hpp"

namespace mrv::land_writer {
namespace {

using nlohmann::json;

struct Point {
    double lon, lat;
};

// Arcs decoded: quantized positions are delta-encoded; the transform maps them to degrees.
std::vector<std::vector<Point>> decode_arcs(const json& topology) {
    double sx = 1, sy = 1, tx = 0, ty = 0;
    bool quantized = topology.contains("transform");
    if (quantized) {
        const json& t = topology.at("transform");
        sx = t.at("scale").at(0).get<double>();
        sy = t.at("scale").at(1).get<double>();
        tx = t.at("translate").at(0).get<double>();
        ty = t.at("translate").at(1).get<double>();
    }
    std::vector<std::vector<Point>> arcs;
    for (const json& arc : topology.at("arcs")) {
        std::vector<Point> pts;
        // Deltas start afresh with each arc. With scale 0.01 and translate -180, x values 100 and
        // 5 add up to 100 and 105, giving -179 and -178.95.
        double x = 0, y = 0;
        for (const json& p : arc) {
            if (quantized) {
                x += p.at(0).get<double>();
                y += p.at(1).get<double>();
                pts.push_back({x * sx + tx, y * sy + ty});
            } else {
                pts.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
            }
        }
        arcs.push_back(std::move(pts));
    }
    return arcs;
}

// A ring from its arc indices; a negative index ~i is arc i reversed. Consecutive arcs share
// their joining point.
std::vector<Point> ring_points(const json& indices, const std::vector<std::vector<Point>>& arcs) {
    std::vector<Point> ring;
    for (const json& v : indices) {
        long i = v.get<long>();
        bool reversed = i < 0;
        // ~ maps -1 to arc 0 and -3 to arc 2, so arc 0 can be reversed too. at() throws on an
        // index beyond the arcs, which add_topojson_land reports.
        const auto& arc = arcs.at(static_cast<std::size_t>(reversed ? ~i : i));
        // A copy, because other rings may use the same arc in its own direction.
        std::vector<Point> pts(arc);
        if (reversed) std::reverse(pts.begin(), pts.end());
        ring.insert(ring.end(), pts.begin() + (ring.empty() ? 0 : 1), pts.end());
    }
    return ring;
}

// A closed spherical ring as plane edges. With continuous longitudes a ring that goes round a
// pole ends 360° from where it began: it is closed along that pole by closing edges.
void add_ring(std::vector<Point> ring, LandShapes& shapes) {
    // Tested before unwrapping: afterwards the repeated point of a ring round a pole would lie
    // 360° from the first and no longer match.
    if (ring.size() >= 2 && ring.front().lon == ring.back().lon && ring.front().lat == ring.back().lat) {
        ring.pop_back();
    }
    if (ring.size() < 3) return;
    double sum_lat = 0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        ring[i].lon = ring[i - 1].lon + geometry::wrap180(ring[i].lon - ring[i - 1].lon);
    for (const Point& p : ring) sum_lat += p.lat;
    std::vector<Edge> edges;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        edges.push_back({ring[i].lon, ring[i].lat, ring[i + 1].lon, ring[i + 1].lat, true});
    }
    const Point& first = ring.front();
    const Point& last = ring.back();
    double closing = last.lon + geometry::wrap180(first.lon - last.lon);  // the first point, seen from the last
    edges.push_back({last.lon, last.lat, closing, first.lat, true});
    // About 0 for an ordinary ring and ±360 for one round a pole, so 180 parts them despite
    // rounding. Longitudes 0, 120, -120 unwrap to 0, 120, 240 and close at 360.
    double turn = closing - first.lon;
    if (std::fabs(turn) > 180.0) {
        // The ring alone does not say which pole it encloses, so the sign of the summed latitudes
        // picks the nearer one.
        double pole = sum_lat < 0 ? -90.0 : 90.0;
        // Goes to the pole, back along it and out to the first point. If the ring starts at 0 and
        // closes at 360, its copy shifted by -360 puts a second upright at 0, and the paired
        // crossings cancel, leaving no seam.
        edges.push_back({closing, first.lat, closing, pole, false});
        edges.push_back({closing, pole, first.lon, pole, false});
        edges.push_back({first.lon, pole, first.lon, first.lat, false});
    }
    shapes.add_ring_edges(std::move(edges));
}

}  // namespace

Result<void> add_topojson_land(std::string_view text, std::string_view object, LandShapes& shapes) {
    try {
        json topology = json::parse(text);
        auto arcs = decode_arcs(topology);
        // Pointers into topology, which therefore has to outlive the loop below.
        std::vector<const json*> geometries;
        const json& top = topology.at("objects").at(std::string(object));
        if (top.at("type") == "GeometryCollection") {
            for (const json& g : top.at("geometries")) geometries.push_back(&g);
        } else {
            geometries.push_back(&top);
        }
        for (const json* g : geometries) {
            const std::string& type = g->at("type").get_ref<const std::string&>();
            if (type == "Polygon") {
                for (const json& ring : g->at("arcs")) add_ring(ring_points(ring, arcs), shapes);
            } else if (type == "MultiPolygon") {
                for (const json& polygon : g->at("arcs")) {
                    // Holes are added just like outer rings: the even-odd rule makes them water.
                    // Geometries of other types are passed over.
                    for (const json& ring : polygon) add_ring(ring_points(ring, arcs), shapes);
                }
            }
        }
    } catch (const std::exception& e) {
        return fail("the topology cannot be read: {}", e.what());
    }
    return {};
}

}  // namespace mrv::land_writer
