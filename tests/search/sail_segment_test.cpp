#include "search/internal/sail_segment.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "search/sail_piece.hpp"
#include "support/boat_setup_fixture.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::search {
namespace {

using wind::wind_fixture::at;

// Wind from 30 x lead + 10 x column degrees at 12 + lead + column knots: it turns and builds
// with time and towards the east, so a piece read at the wrong time or place shows.
wind::WindSource turning_wind(std::vector<std::uint32_t> leads = {0, 1, 2, 3}) {
    return wind::WindSource::run(wind::wind_fixture::run_at_points(
        0, std::move(leads), [](std::uint32_t lead, std::uint32_t, std::uint32_t col) {
            const double twd = (30.0 * lead + 10.0 * col) * M_PI / 180;
            const double tws = 12.0 + lead + col;
            return wind::wind_fixture::Knots{-tws * std::sin(twd), -tws * std::cos(twd)};
        }));
}

FrontPoint start_point(double time = at(0)) {
    FrontPoint s;
    s.time = time;
    s.lat = 9;
    s.lon = 1;
    s.twa = 90;
    s.tack = true;
    s.stamina = 100;
    s.sail = 1;
    return s;
}

StepContext context_at(const BoatSetup& s, const wind::WindSource& w, const FrontPoint& p) {
    const auto r = wind::wind_source_sample(w, p.lat, p.lon, p.time);
    EXPECT_TRUE(r.has_value());
    return maneuver_costs(s, p, r->twd, r->tws);
}

// The wind a piece should sail with: at its middle (the place half the piece reaches, the time
// half its length after its start) or at its start.
wind::WindReading expected_wind(const BoatSetup& s, const wind::WindSource& w, const StepContext& start_context,
                                std::uint8_t mode, double length, bool midpoint) {
    if (!midpoint || length <= 600.000001) return {start_context.twd, start_context.tws};
    const StepResult half = sail_piece(s, start_context, OrderKind::twa, 90, mode, length / 2);
    const auto r = wind::wind_source_sample(w, half.end.lat, half.end.lon, start_context.state.time + length / 2);
    EXPECT_TRUE(r.has_value());
    return *r;
}

struct SegmentCase {
    const char* name;
    double dt, piece, limit;
    bool midpoint;
    std::vector<double> lengths;  // of the pieces sailed
    std::vector<double> wind_lengths;  // the lengths their middle wind is found over
};

TEST(SailSegment, CutsTheStepAndReadsEachPiecesWind) {
    const SegmentCase cases[] = {
        {"two hours by the hour, middle winds", 7200, 3600, 7200, true, {3600, 3600}, {3600, 3600}},
        {"two hours by the hour, start winds", 7200, 3600, 7200, false, {3600, 3600}, {3600, 3600}},
        {"ten-minute pieces read no middle", 1200, 600, 1200, true, {600, 600}, {600, 600}},
        {"stopped early: the last piece keeps its full length's middle",
         7200,
         3600,
         5400,
         true,
         {3600, 1800},
         {3600, 3600}},
        {"uneven: a short last piece", 5400, 3600, 5400, true, {3600, 1800}, {3600, 1800}},
        {"one piece", 1800, 3600, 1800, true, {1800}, {1800}},
        {"a piece length of 0 is the whole step", 1800, 0, 1800, true, {1800}, {1800}},
    };
    const BoatSetup s = boat_fixture::setup(0, kFlagStamina, true);
    const wind::WindSource w = turning_wind();
    std::vector<StepPiece> pieces;
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrontPoint p0 = start_point();
        const StepContext c0 = context_at(s, w, p0);
        const auto got =
            sail_segment(s, w, c0, OrderKind::twa, 90, kSailModeKeep, c.dt, c.piece, c.midpoint, c.limit, pieces);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(pieces.size(), c.lengths.size());
        double t = p0.time;
        double distance = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(i);
            const StepPiece& piece = pieces[i];
            EXPECT_DOUBLE_EQ(piece.start.time, t);
            EXPECT_NEAR(piece.result.end.time - t, c.lengths[i], 1e-6);
            // A later piece starts from its own state, with the costs of its own wind.
            const StepContext start_context = i == 0 ? c0 : context_at(s, w, piece.start);
            if (i > 0) {
                EXPECT_EQ(piece.start.lat, pieces[i - 1].result.end.lat);
                EXPECT_EQ(piece.context.state.lat, piece.start.lat);
            }
            const wind::WindReading want =
                expected_wind(s, w, start_context, kSailModeKeep, c.wind_lengths[i], c.midpoint);
            EXPECT_NEAR(piece.context.twd, want.twd, 1e-9);
            EXPECT_NEAR(piece.context.tws, want.tws, 1e-9);
            EXPECT_NEAR(piece.context.sin_twd, std::sin(want.twd * M_PI / 180), 1e-12);
            t = piece.result.end.time;
            distance += piece.result.distance;
        }
        EXPECT_NEAR(got->step.end.time, p0.time + c.limit, 1e-6);
        EXPECT_EQ(got->step.end.lat, pieces.back().result.end.lat);
        EXPECT_NEAR(got->step.distance, distance, 1e-12);
        EXPECT_EQ(got->last_speed, pieces.back().result.speed);
        EXPECT_EQ(got->step.speed, pieces.front().result.speed);
    }
}

TEST(SailSegment, SumsThePiecesAndJoinsTheirManeuvers) {
    const BoatSetup s = boat_fixture::setup(0, kFlagStamina, false);
    const wind::WindSource w = turning_wind();
    std::vector<StepPiece> pieces;
    FrontPoint p0 = start_point();
    p0.twa = -90;
    p0.tack = false;
    const StepContext c0 = context_at(s, w, p0);
    // A gybe in the first piece onto the Spi; later pieces keep the sail (no autosail option).
    const auto got = sail_segment(s, w, c0, OrderKind::twa, 130, 2, 10800, 3600, true, 10800, pieces);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(got->step.maneuvers, kManeuverBitGybe | kManeuverBitSailChange);
    EXPECT_EQ(pieces[0].mode, 2);
    EXPECT_EQ(pieces[1].mode, kSailModeKeep);
    EXPECT_EQ(pieces[2].result.end.sail, 2);
    double dlat = 0, dlon = 0, added = 0;
    for (const StepPiece& p : pieces) {
        dlat += p.result.dlat;
        dlon += p.result.dlon;
        added += p.result.penalty_added;
    }
    EXPECT_DOUBLE_EQ(got->step.dlat, dlat);
    EXPECT_DOUBLE_EQ(got->step.dlon, dlon);
    EXPECT_DOUBLE_EQ(got->step.penalty_added, added);
    EXPECT_GT(added, 0);
    // The first piece's own figures stay: its ratio and penalty inside.
    EXPECT_EQ(got->step.ratio, pieces[0].result.ratio);
    EXPECT_EQ(got->step.penalty_inside, pieces[0].result.penalty_inside);
    EXPECT_NEAR(got->step.end.lat, p0.lat + dlat * 180 / M_PI, 1e-9);
}

TEST(SailSegment, LaterPiecesTakeTheAutosailWithItsOption) {
    const wind::WindSource w = turning_wind();
    std::vector<StepPiece> pieces;
    for (boat::Options options : {boat::Options(0), boat::kOptionAutosail}) {
        const BoatSetup s = boat_fixture::setup(options, 0, true);
        const FrontPoint p0 = start_point();
        // The Spi is forced on a beam reach, where the Jib is faster.
        const auto got =
            sail_segment(s, w, context_at(s, w, p0), OrderKind::twa, 90, 2, 7200, 3600, false, 7200, pieces);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0].result.end.sail, 2);
        const bool autosail = options != 0;
        EXPECT_EQ(pieces[1].mode, autosail ? kSailModeAuto : kSailModeKeep);
        EXPECT_EQ(pieces[1].result.end.sail, autosail ? 1 : 2);
    }
}

TEST(SailSegment, NoResultWhenALaterPieceHasNoWind) {
    const BoatSetup s = boat_fixture::setup(0, 0, true);
    const wind::WindSource w = turning_wind({0, 1});
    std::vector<StepPiece> pieces;
    // The second piece starts after the last lead.
    const FrontPoint p0 = start_point(at(0.5));
    const auto got =
        sail_segment(s, w, context_at(s, w, p0), OrderKind::twa, 90, kSailModeKeep, 7200, 3600, true, 7200, pieces);
    EXPECT_FALSE(got.has_value());
    // Its middle wind missing only keeps the piece's own wind.
    const FrontPoint p1 = start_point(at(0.75));
    const StepContext c1 = context_at(s, w, p1);
    const auto one = sail_segment(s, w, c1, OrderKind::twa, 90, kSailModeKeep, 3600, 3600, true, 3600, pieces);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(pieces[0].context.twd, c1.twd);
}

}  // namespace
}  // namespace mrv::search
