// The digest of a search's answer: it sees every bit of the route and of the isochrones, and it
// pins the answer of a small route so that work on the search's speed cannot change a bit of it.
#include "search/route_digest.hpp"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fetch/sha256.hpp"
#include "support/biscay_scene.hpp"

namespace mrv::search {
namespace {

std::string digest_of(const SearchResult& r) {
    fetch::Sha256 sha;
    feed_route(r, sha);
    return sha.hex();
}

TEST(RouteDigest, SeesOneBitOfAnyPointOrNode) {
    const SearchResult& found = biscay::scene().found;
    ASSERT_GT(found.isochrones.size(), 2u);
    ASSERT_GT(found.points.size(), 2u);
    const std::string digest = digest_of(found);
    EXPECT_EQ(digest_of(found), digest);
    const auto next = [](double x) { return std::nextafter(x, 1e300); };
    const auto nextf = [](float x) { return std::nextafter(x, 1e30f); };
    struct Case {
        const char* what;
        std::function<void(SearchResult&)> change;
    };
    const Case cases[] = {
        {"a point's time", [&](SearchResult& r) { r.points.back().time = next(r.points.back().time); }},
        {"a point's latitude", [&](SearchResult& r) { r.points[1].lat = next(r.points[1].lat); }},
        {"a point's sail", [](SearchResult& r) { r.points[1].sail ^= 1; }},
        {"an isochrone's time", [&](SearchResult& r) { r.isochrones[1].time = next(r.isochrones[1].time); }},
        {"a node's longitude",
         [&](SearchResult& r) { r.isochrones[2].nodes[0].lon = next(r.isochrones[2].nodes[0].lon); }},
        {"a node's stamina",
         [&](SearchResult& r) { r.isochrones[2].nodes[0].stamina = nextf(r.isochrones[2].nodes[0].stamina); }},
        {"a node's parent", [](SearchResult& r) { r.isochrones.back().nodes.back().parent ^= 1; }},
        {"a node's tack", [](SearchResult& r) { r.isochrones.back().nodes.back().tack ^= true; }},
        {"one node fewer", [](SearchResult& r) { r.isochrones.back().nodes.pop_back(); }},
    };
    for (const Case& c : cases) {
        SearchResult changed = found;
        c.change(changed);
        EXPECT_NE(digest_of(changed), digest) << c.what;
    }
}

// The small route's answer as the search gives it, on any number of threads. A change meant to
// leave the search's answer alone must leave this digest; one that changes the answer on
// purpose says so and pins the new one.
TEST(RouteDigest, PinsTheAnswerOfASmallRoute) {
    const SearchResult& found = biscay::scene().found;
    ASSERT_EQ(found.reason, EndReason::Arrived);
    EXPECT_EQ(digest_of(found), "b50afb2f10ee40bb4a70cbd63dec88d9c27e6e7593228d2a09c46f3709b0668d");
    EXPECT_EQ(found.isochrones_computed, 73u);
    EXPECT_EQ(found.states_kept, 248860u);
    // Fewer steps may be sailed for the same answer, never more.
    EXPECT_LE(found.candidates_sailed, 15929186u);
}

}  // namespace
}  // namespace mrv::search
