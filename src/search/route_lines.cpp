/*
 * Turns an isochrone's nodes into lines fit for drawing, in two passes. isochrone_lines thins the
 * nodes to one point a run and joins neighbouring runs; split_line_at_land then walks each line
 * and cuts it at blocked segments. Both end a line through close_line, which is where single
 * points disappear.
 */
#include "search/route_lines.hpp"

#include "gates/zone_set.hpp"
#include "land/land_index.hpp"

namespace mrv::search {
namespace {

bool segment_blocked(const geometry::LonLat& a, const geometry::LonLat& b, const land::LandIndex* land,
                     const gates::ZoneSet* zones) {
    if (land != nullptr && land->crosses(a.lat, a.lon, b.lat, b.lon)) return true;
    if (zones != nullptr) {
        for (const gates::ZonePolygon& zone : zones->zones()) {
            if (crosses(zone, a.lat, a.lon, b.lat, b.lon)) return true;
        }
    }
    return false;
}

void close_line(geometry::LonLatLine& line, std::vector<geometry::LonLatLine>& out) {
    if (line.size() >= 2) out.push_back(std::move(line));
    // A moved-from vector has no promised content; clearing it makes it ready for the next line.
    line.clear();
}

}  // namespace

std::vector<geometry::LonLatLine> isochrone_lines(std::span<const PathNode> nodes) {
    std::vector<geometry::LonLatLine> lines;
    geometry::LonLatLine line;
    const PathNode* previous_run = nullptr;
    std::size_t i = 0;
    while (i < nodes.size()) {
        // One run: consecutive nodes of one leg and one sector; its point is the farthest one.
        const PathNode& first = nodes[i];
        const PathNode* farthest = &first;
        std::size_t j = i + 1;
        for (; j < nodes.size() && nodes[j].leg == first.leg && nodes[j].sector == first.sector; ++j) {
            if (nodes[j].distance > farthest->distance) farthest = &nodes[j];
        }
        // Sector gaps of up to 2 are bridged within a leg: after sector 4, sector 6 joins and
        // sector 7 starts a new line.
        const bool continues = previous_run != nullptr && first.leg == previous_run->leg &&
                               int(first.sector) <= int(previous_run->sector) + 2;
        if (!continues) close_line(line, lines);
        line.push_back({farthest->lon, farthest->lat});
        previous_run = &first;
        i = j;
    }
    close_line(line, lines);
    return lines;
}

std::vector<geometry::LonLatLine> split_lines_at_land(std::span<const PathNode> nodes, const land::LandIndex* land,
                                                      const gates::ZoneSet* zones) {
    std::vector<geometry::LonLatLine> lines = isochrone_lines(nodes);
    // An empty zone set counts as none, so without land the lines are returned uncut.
    const bool any_zone = zones != nullptr && !zones->zones().empty();
    if (land == nullptr && !any_zone) return lines;
    std::vector<geometry::LonLatLine> out;
    for (const geometry::LonLatLine& line : lines) split_line_at_land(line, land, any_zone ? zones : nullptr, out);
    return out;
}

void split_line_at_land(std::span<const geometry::LonLat> line, const land::LandIndex* land,
                        const gates::ZoneSet* zones, std::vector<geometry::LonLatLine>& out) {
    if (line.empty()) return;
    geometry::LonLatLine piece{line.front()};
    for (std::size_t k = 1; k < line.size(); ++k) {
        // A cut empties the piece, and the push below starts the next one at line[k], so back()
        // has a point to read on each turn. With points A, B, C, D and only B-C blocked, the
        // pieces are A-B and C-D.
        if (segment_blocked(piece.back(), line[k], land, zones)) close_line(piece, out);
        piece.push_back(line[k]);
    }
    close_line(piece, out);
}

}  // namespace mrv::search
