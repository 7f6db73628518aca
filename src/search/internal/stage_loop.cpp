/*
 * Runs an isochrone search: from a single state it expands the whole front one time step after
 * another until a state arrives, time or wind runs out, no state survives or the caller stops it.
 * run prepares the state, repeats stage and then calls finish, which follows the chosen node back
 * into a route. A stage picks its end time, expands the states leg by leg and merges the surviving
 * rows into the next front. front_, groups_ and the newest isochrone describe the same states, so
 * they change together. Free functions work out step lengths, sectors, pieces and night limits.
 */
#include "search/internal/stage_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tbb/task_group.h>

#include "base/allocator.hpp"
#include "base/fatal.hpp"
#include "base/log.hpp"
#include "base/saturating.hpp"
#include "gates/gate_line.hpp"
#include "gates/gate_targets.hpp"
#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/internal/front_expansion.hpp"
#include "search/internal/isochrone_paths.hpp"
#include "search/internal/leg_merge.hpp"
#include "search/internal/sail_segment.hpp"
#include "search/sail_piece.hpp"

namespace mrv::search {
namespace {

using Clock = std::chrono::steady_clock;
// Tolerance in seconds for comparing times, so that rounding neither makes a nearly empty stage
// nor misses a boundary.
constexpr double kStageMargin = 1e-6;
constexpr double kDefaultStep = 1'800;

// The test is made by subtraction, before adding, so the check itself cannot overflow.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// One leg's run of the front.
struct Group {
    // States `first` up to but not including `end` of front_ are sailing towards legs_[leg].
    std::size_t leg = 0;
    std::size_t first = 0;
    std::size_t end = 0;
};

// The box holds the start, the marks and the ends of gate lines, widened by the margin. Latitudes
// are then cut to the settings' limits, or to 89 degrees either way without them.
SearchBox search_box(const SearchStart& start, std::span<const Leg> legs, const SearchSettings& settings) {
    const double lon0 = start.start.lon;
    double lat_lo = start.start.lat;
    double lat_hi = lat_lo;
    double lon_lo = lon0;
    double lon_hi = lon0;
    auto take = [&](double lat, double lon) {
        // Longitudes are unwrapped around the start so that the box stays in one piece across the
        // date line: from 179, a mark at -179 counts as 181. The box's longitudes can therefore
        // lie outside -180 to 180.
        const double l = lon0 + geometry::wrap180(lon - lon0);
        lat_lo = std::min(lat_lo, lat);
        lat_hi = std::max(lat_hi, lat);
        lon_lo = std::min(lon_lo, l);
        lon_hi = std::max(lon_hi, l);
    };
    for (const Leg& leg : legs) {
        take(leg.lat, leg.lon);
        if (leg.gate && leg.gate->lines) {
            for (const gates::GateLine& line : *leg.gate->lines) {
                take(line.from.lat, line.from.lon);
                take(line.to.lat, line.to.lon);
            }
        }
    }
    const double m = settings.box_margin;
    return {std::max(lat_lo - m, settings.lat_min.value_or(-89.0)),
            std::min(lat_hi + m, settings.lat_max.value_or(89.0)), lon_lo - m, lon_hi + m};
}

PathNode start_node(const FrontPoint& s, const StartOrder& order) {
    PathNode n;
    n.lat = s.lat;
    n.lon = s.lon;
    n.parent = kNoParent;
    n.orders = 0;
    // Below 0 means no mark was crossed; next_front looks for values of 0 or more.
    n.crossing = -1;
    n.speed = 0;
    // No wind has been read for the start yet, and NaN keeps that apart from a calm.
    n.twd = std::numeric_limits<float>::quiet_NaN();
    n.tws = std::numeric_limits<float>::quiet_NaN();
    n.penalty_added = 0;
    n.penalty_left = static_cast<float>(s.penalty_left);
    n.stamina = static_cast<float>(s.stamina);
    n.sail = s.sail;
    n.tack = s.tack;
    if (order.kind == OrderKind::heading) {
        const double heading = geometry::wrap360(order.value);
        n.order_kind = OrderKind::heading;
        n.order_heading = static_cast<float>(heading);
        // Heading plus wind angle gives the wind direction, from which the ordered heading is
        // taken. Sailing 90 at an angle of 40 means wind from 130, so an order of 100 has an angle
        // of 30.
        n.order_twa = geometry::wrap180(s.heading + s.twa - heading);
        n.night_orders = order.night_orders;
    } else if (order.kind == OrderKind::twa) {
        const double twa = geometry::wrap180(order.value);
        n.order_kind = OrderKind::twa;
        n.order_twa = twa;
        n.order_heading = static_cast<float>(geometry::wrap360(s.heading + s.twa - twa));
        n.night_orders = order.night_orders;
    } else {
        n.order_kind = OrderKind::none;
        n.order_heading = static_cast<float>(s.heading);
        n.order_twa = s.twa;
        n.night_orders = 0;
    }
    return n;
}

// The stage loop's working state and its steps.
class StageLoop {
public:
    StageLoop(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start, std::span<const Leg> legs,
              const SearchSettings& settings, const StartOrder& start_order, const SearchControl& control)
        : boat_(boat),
          wind_(wind),
          start_(start),
          legs_(legs),
          settings_(settings),
          order_(start_order),
          control_(control),
          live_(control) {}

    void run(SearchResult& result);

private:
    void set_up();
    // One stage; false when the search ends, its reason set.
    bool stage();
    bool mark_step_applies(const Group& g, double t, double tier) const;
    // The survivors of each leg's rows as the new front and isochrone; false, with nothing
    // changed, when none survived.
    bool next_front(double t, double next, std::uint64_t sectors, std::uint64_t levels,
                    const std::vector<std::vector<std::span<const CellRow>>>& batches);
    // At trace level, with two legs or more: the stage's hours since the start and, per group,
    // its leg and how many states it keeps, as "0.17 h [(0, 12), (1, 3)]".
    void trace_stage(double next, const std::vector<Group>& groups) const;
    void finish(SearchResult& result);
    void arrival_point(std::vector<RoutePoint>& points, FrontPoint& end);

    // These are references, so the arguments of run_stages have to outlive the loop.
    const BoatSetup& boat_;
    const wind::WindSource& wind_;
    const SearchStart& start_;
    std::span<const Leg> legs_;
    const SearchSettings& settings_;
    const StartOrder& order_;
    const SearchControl& control_;
    const Clock::time_point began_ = Clock::now();

    SearchBox box_;
    double wind_end_ = 0;
    // The earlier of the time limit and the wind's end; no stage ends after it.
    double limit_ = 0;
    boat::SpeedTablePtr table_;
    // Oldest first. Nodes point to their parent in the isochrone before, so the entries are kept
    // until finish has traced the path.
    std::vector<Isochrone> isochrones_;
    // The full states of the newest isochrone, index for index with its nodes.
    std::vector<FrontPoint> front_;
    // The merge's archives, and storage for the next isochrone's nodes whose pages are backed
    // while the stage expands: the kept nodes grow the heap every stage, and fresh pages' first
    // touches are costly.
    MergeScratch merge_;
    // Contiguous ranges that cover front_ in rising leg order.
    std::vector<Group> groups_;
    // Per leg, the end time of the first stage in which its mark let states through to the next
    // leg.
    std::vector<std::optional<double>> reached_;
    // Per leg, the end time of the first stage that crossed its mark close enough to open water; a
    // plain mark needs no such closeness.
    std::vector<std::optional<double>> passed_;
    std::vector<std::vector<boat::LatLon>> open_points_;
    LiveUpdates live_;
    std::shared_ptr<spdlog::logger> log_ = logger("mrv_search::stages");

    // Counts stages whose expansion could read wind. It is 0 during the first stage, which several
    // rules below depend on.
    std::uint64_t computed_ = 0;
    std::uint64_t candidates_ = 0;
    std::uint64_t kept_ = 0;
    double expansion_ms_ = 0;
    // Seconds summed over the chunks, whereas expansion_ms_ is the elapsed time around the
    // expansion calls.
    double chunk_s_ = 0;
    EndReason reason_ = EndReason::Arrived;
    bool immediate_arrival_ = false;
    // Set only by a stage that ends the search. Its parent indexes the front that stage started
    // from, which is then left in place.
    std::optional<ChunkArrival> arrival_;
};

void StageLoop::set_up() {
    const FrontPoint& s = start_.start;
    box_ = search_box(start_, legs_, settings_);
    wind_end_ = wind_.span().end;
    // If one of the two is NaN, fmin returns the other.
    limit_ = std::fmin(start_.time_limit, wind_end_);
    table_ = boat::speed_table(*boat_.boat, boat_.options, boat_.clamp);
    // mark_step_applies reads columns 400 and 401 without a check of its own.
    expect(table_ != nullptr && table_->columns.size() > 401, "stage loop: a speed table without its columns");

    isochrones_.push_back({{start_node(s, order_)}, s.time});
    front_.push_back(s);
    groups_.push_back({0, 0, 1});

    reached_.assign(legs_.size(), std::nullopt);
    passed_.assign(legs_.size(), std::nullopt);
    open_points_.assign(legs_.size(), {});
    if (legs_.size() >= 2) {
        const gates::OpenWater water{start_.land.get(), start_.zones.get()};
        for (std::size_t k = 0; k < legs_.size(); ++k) {
            const Leg& leg = legs_[k];
            if (!leg.gate || !leg.gate->lines) continue;
            for (const gates::GateLine& line : *leg.gate->lines) {
                // One point stands for each line: its first water point, or its `from` end when
                // there is none. With a single leg there is no mark to pass on the way, so this
                // work is skipped.
                const auto first = gates::gate_water_points(line, water, 0.5, 0);
                open_points_[k].push_back(first.empty() ? line.from : first.front());
            }
        }
    }
    live_.begin(s.time);
}

// Tells whether a group is close enough to its mark for the shorter step. A last leg without a
// gate does not use it. Once the mark has been reached, the distance no longer matters and the
// short step holds for mark_hold seconds more.
bool StageLoop::mark_step_applies(const Group& g, double t, double tier) const {
    const Leg& leg = legs_[g.leg];
    if (g.leg + 1 == legs_.size() && !leg.gate) return false;
    if (reached_[g.leg]) return *reached_[g.leg] + settings_.mark_hold > t;
    // How near a mark counts is judged by the boat's top speed in 40 kn of wind (columns are
    // tenths of a knot): the faster of the column at 40 kn and the one above.
    constexpr std::size_t kMarkWindColumn = 400;
    const auto& columns = table_->columns;
    const double top = std::max(columns[kMarkWindColumn].top_speed, columns[kMarkWindColumn + 1].top_speed);
    // The distance covered in two normal steps at top speed, but at least 10 nm. At 30 kn with
    // steps of 1800 s it is 30 nm.
    const double reach = std::max(top * 2.0 * tier / 3600.0, 10.0);
    for (std::size_t i = g.first; i < g.end; ++i) {
        const FrontPoint& p = front_[i];
        // Infinity stays when a gate has no lines or the state is not on the approach side of one,
        // so such a state does not ask for the short step.
        double d = std::numeric_limits<double>::infinity();
        if (leg.gate) {
            if (leg.gate->lines) {
                for (const gates::GateLine& line : *leg.gate->lines) {
                    if (line.approach_side(p.lat, p.lon)) d = std::min(d, line.distance_nm(p.lat, p.lon));
                }
            }
        } else {
            d = geometry::distance_nm(p.lat, p.lon, leg.lat, leg.lon);
        }
        if (d <= reach) return true;
    }
    return false;
}

bool StageLoop::stage() {
    const double t = isochrones_.back().time;
    const FrontPoint& s = start_.start;

    // Stopped by the caller.
    if (control_.stop_requested()) {
        reason_ = EndReason::Stopped;
        return false;
    }

    // The step, and the shorter mark step near a mark.
    const double tier = tier_step(settings_.steps, t - start_.tier_origin.value_or(s.time));
    double next = aligned_next(t, s.time, tier, settings_, limit_);
    double effective = tier;
    if (settings_.mark_step > 0 && tier > settings_.mark_step) {
        for (const Group& g : groups_) {
            if (!mark_step_applies(g, t, tier)) continue;
            // The mark step can only bring the end forward. From t = 1000, a tier of 1800 ends at
            // 1800 and a mark step of 300 at 1200, so 1200 is taken. One group near its mark is
            // enough, because all groups share the stage's end time.
            next = std::min(next, next_multiple(t, settings_.mark_step));
            effective = settings_.mark_step;
            break;
        }
    }

    // Night boundaries, sectors, pieces, night flags.
    if (start_.night) next = night_boundary(start_.night->windows, t, next);
    // Uses the tier or mark step, not the actual length, so a stage cut short by a night edge or
    // the limit does not change the sectors.
    const std::uint64_t sectors = stage_sectors(settings_, computed_, effective);
    const double step = next - t;
    const StagePieces pieces = stage_pieces(step, settings_.substep);
    // Needs the final `next`, after the cut at the night's edge, to tell whether the stage ends
    // inside a window.
    const NightFlags night = night_flags(start_.night, t, next, computed_, order_.kind == OrderKind::none);

    // Expansion, group after group. The survivors go to their leg's archive chunk after
    // chunk: the rows of each leg are kept in that order and pruned once every group is done
    // (an expansion never reads the archives).
    tbb::task_group prepare;
    const std::size_t likely_nodes = front_.size() + front_.size() / 8 + 512;  // fronts grow a little each stage
    if (merge_.spare_nodes.capacity() < likely_nodes) {
        // Runs beside the expansion below, which does not use merge_. The wait before the merge is
        // what makes the later use of spare_nodes free of a race.
        prepare.run([this, likely_nodes] {
            merge_.spare_nodes.reserve(likely_nodes);
            populate_pages(merge_.spare_nodes.data(), likely_nodes * sizeof(PathNode));
        });
    }
    std::vector<std::vector<ChunkResult>> expanded;
    expanded.reserve(groups_.size());
    // Holds spans, not copies, so the chunk results in `expanded` have to stay alive until
    // next_front has merged them.
    std::vector<std::vector<std::span<const CellRow>>> batches(legs_.size());
    std::uint64_t winds = 0;
    std::optional<ChunkArrival> arrival;
    for (const Group& g : groups_) {
        ExpansionContext c;
        c.nodes = isochrones_.back().nodes;
        // Null on the last leg, where passing the mark is an arrival and not a change of leg.
        c.next_leg = g.leg + 1 < legs_.size() ? &legs_[g.leg + 1] : nullptr;
        c.t = t;
        c.dt = step;
        c.pieces = pieces.count;
        c.piece_length = pieces.length;
        c.stage_sectors = sectors;
        c.boat = &boat_;
        c.wind = &wind_;
        c.start = &start_;
        c.settings = &settings_;
        c.table = table_.get();
        c.leg = &legs_[g.leg];
        c.box = box_;
        c.in_night = night.in_night;
        c.limits_orders = night.limits_orders;
        c.order_limit = night.orders;
        c.step_ends_inside = night.ends_inside;
        // The start's own settings for sail and state count in the first stage only.
        c.first_best_sail = start_.first_best_sail && computed_ == 0;
        c.first_candidate_state = start_.first_candidate_state && computed_ == 0;

        const auto wall = Clock::now();
        // g.first is passed along because the group is handed over as a subspan, while parents
        // have to index the whole front.
        expanded.push_back(expand_front_chunks(std::span<const FrontPoint>(front_).subspan(g.first, g.end - g.first),
                                               kChunkLength, c, g.first));
        expansion_ms_ += ms_since(wall);

        for (const ChunkResult& r : expanded.back()) {
            if (!r.rows.empty()) batches[g.leg].push_back(r.rows);
            if (!r.next_rows.empty()) {
                expect(g.leg + 1 < legs_.size(), "stage loop: a leg archive beyond the legs");
                batches[g.leg + 1].push_back(r.next_rows);
            }
            winds += r.winds_read;
            candidates_ += r.steps_sailed;
            chunk_s_ += r.seconds;
            // The earliest arrival of all groups wins; at equal times the one found first stays.
            if (r.arrival && (!arrival || r.arrival->time < arrival->time)) arrival = r.arrival;
        }
    }

    prepare.wait();

    // No state could read the wind.
    if (groups_.empty() || winds == 0) {
        // Tested before computed_ goes up, so a stage without any wind is not counted.
        reason_ = EndReason::WindEnded;
        return false;
    }
    ++computed_;

    // A state reached the last mark.
    if (arrival) {
        // Leaves before next_front, since the arrival's parent is an index into the current front.
        arrival_ = arrival;
        reason_ = EndReason::Arrived;
        return false;
    }

    // The next front.
    if (!next_front(t, next, sectors, night.levels, batches)) {
        reason_ = EndReason::NoRoute;
        return false;
    }

    // Live progress.
    live_.after_stage(isochrones_, legs_, start_, next);

    // The time limit.
    if (next >= limit_ - kStageMargin) {
        // limit_ is the smaller of two times. If the asked limit lies beyond the wind's end, it
        // was the wind that ended the search.
        reason_ = start_.time_limit > wind_end_ ? EndReason::WindEnded : EndReason::LengthReached;
        return false;
    }
    return true;
}

bool StageLoop::next_front(double t, double next, std::uint64_t sectors, std::uint64_t levels,
                           const std::vector<std::vector<std::span<const CellRow>>>& batches) {
    // A leg's archive exists once it has received a row.
    std::vector<ArchiveFront> fronts(legs_.size());
    std::vector<bool> had(legs_.size(), false);
    for (std::size_t k = 0; k < legs_.size(); ++k) {
        if (batches[k].empty()) continue;
        fronts[k] = merge_leg_rows(batches[k], sectors, settings_, levels, &merge_);
        had[k] = true;
    }

    if (legs_.size() >= 2) {
        // Marks reached in this step, and passed near open water.
        const double step = next - t;
        for (std::size_t k = 1; k < legs_.size(); ++k) {
            if (!had[k]) continue;
            const std::size_t m = k - 1;
            // Rows in leg k's archive mean that the mark of leg k - 1 is behind some state. Only
            // the first time is kept, as the grace periods count from it.
            if (!reached_[m]) reached_[m] = next;
            if (passed_[m]) continue;
            const Leg& mark = legs_[m];
            for (const PathNode& n : fronts[k].nodes) {
                if (!(n.crossing >= 0.0f)) continue;
                bool near = !mark.gate;
                for (const boat::LatLon& w : open_points_[m]) {
                    if (near) break;
                    // Within the distance sailed in this step plus 30 nm: at 12 kn over 600 s that
                    // is 2 + 30 = 32 nm.
                    near = geometry::distance_nm(n.lat, n.lon, w.lat, w.lon) <= double(n.speed) * step / 3600.0 + 30.0;
                }
                if (near) {
                    passed_[m] = next;
                    break;
                }
            }
        }
    }

    // States still sailing to a mark that others passed long enough ago are dropped.
    std::vector<FrontPoint> front;
    std::vector<PathNode> nodes;
    std::vector<Group> groups;
    for (std::size_t k = 0; k < legs_.size(); ++k) {
        if (!had[k] || fronts[k].points.empty()) continue;
        const std::optional<double>& reached = reached_[k];
        if (k + 1 < legs_.size() && reached) {
            const std::optional<double>& passed = passed_[k];
            const double pass_end = passed ? *passed + settings_.pass_grace : std::numeric_limits<double>::infinity();
            // A leg's states go at the earlier of two deadlines. Reached at 10000 with a grace of
            // 7200 and passed at 12000 with a grace of 1800, they are dropped from min(17200,
            // 13800) = 13800 on. The last leg has no next leg and is not dropped here.
            if (next >= std::min(pass_end, *reached + settings_.reach_grace) - kStageMargin) continue;
        }
        // Recorded before the lists are moved or appended, while front.size() is still the group's
        // first index and the points still have their size.
        groups.push_back({k, front.size(), front.size() + fronts[k].points.size()});
        if (front.empty()) {
            // Most stages have one group: its lists are taken over, not copied.
            front = std::move(fronts[k].points);
            nodes = std::move(fronts[k].nodes);
        } else {
            front.insert(front.end(), fronts[k].points.begin(), fronts[k].points.end());
            nodes.insert(nodes.end(), fronts[k].nodes.begin(), fronts[k].nodes.end());
        }
    }
    if (front.empty()) return false;

    trace_stage(next, groups);

    // The new isochrone.
    kept_ += front.size();
    // Nodes and points were joined in the same order, so one index means the same state in both
    // lists; the groups' ranges and finish rely on it.
    isochrones_.push_back({std::move(nodes), next});
    front_ = std::move(front);
    groups_ = std::move(groups);
    return true;
}

// Sails the arriving step again, up to the arrival time, to get its full end state. The order is
// written to the route's last point, where this step begins, and a closing point is added for the
// arrival.
void StageLoop::arrival_point(std::vector<RoutePoint>& points, FrontPoint& end) {
    const ChunkArrival& a = *arrival_;
    const OrderKind kind = a.kind;
    const double dt = a.time - a.from.time;
    StepResult r;
    if (a.context) {
        r = sail_piece(boat_, *a.context, kind, a.value, a.sail_mode, dt);
    } else {
        const StepContext context = maneuver_costs(boat_, a.from, a.twd, a.tws);
        std::vector<StepPiece> pieces;
        // The whole step a.dt sets the pieces and their wind, while dt only limits how far they
        // are sailed; cutting a.dt instead could move the midpoints. If a later wind cannot be
        // read, the step is sailed as one piece.
        const auto seg = sail_segment(boat_, wind_, context, kind, a.value, a.sail_mode, a.dt, a.piece_length,
                                      settings_.midpoint, dt, pieces);
        r = seg ? seg->step : sail_piece(boat_, context, kind, a.value, a.sail_mode, dt);
    }

    RoutePoint& last = points.back();
    if (a.kind == OrderKind::twa) {
        last.twa = geometry::wrap180(a.value);
        // The angle order is kept exact and the heading derived from the wind; for a heading order
        // it is the other way round.
        last.heading = geometry::wrap360(a.twd - last.twa);
        last.order_kind = OrderKind::twa;
    } else {
        last.heading = geometry::wrap360(a.value);
        last.twa = geometry::wrap180(a.twd - last.heading);
        last.order_kind = OrderKind::heading;
    }
    last.speed = r.speed;
    last.twd = a.twd;
    last.tws = a.tws;
    last.penalty_added = r.penalty_added;
    last.maneuvers = r.maneuvers;
    last.sail = r.end.sail;
    last.tack = r.end.tack ? 1 : 0;

    // Copies the order and wind of the last leg of the route, then clears the added penalty and
    // maneuvers so that they are not counted twice.
    RoutePoint final_point = last;
    final_point.time = a.time;
    final_point.lat = r.end.lat;
    final_point.lon = r.end.lon;
    final_point.penalty_added = 0;
    final_point.maneuvers = 0;
    final_point.penalty_left = r.end.penalty_left;
    final_point.stamina = r.end.stamina;
    points.push_back(final_point);
    end = r.end;
}

void StageLoop::trace_stage(double next, const std::vector<Group>& groups) const {
    // The level is tested first so that the text is not built when nobody reads it.
    if (legs_.size() < 2 || !log_->should_log(spdlog::level::trace)) return;
    std::string line = fmt::format("{:.2f} h [", (next - start_.start.time) / 3600.0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        line += fmt::format("{}({}, {})", g == 0 ? "" : ", ", groups[g].leg, groups[g].end - groups[g].first);
    }
    line += "]";
    log_->trace("{}", line);
}

// Picks the end node, builds the route and fills the result. An arrival ends at its parent node,
// an immediate arrival at node 0 with nothing to go, and otherwise best_node chooses.
void StageLoop::finish(SearchResult& result) {
    const std::span<const PathNode> newest = isochrones_.back().nodes;
    std::size_t end_node = 0;
    double to_go = 0;
    if (arrival_) {
        end_node = arrival_->parent;
    } else if (!immediate_arrival_) {
        const BestNode best = best_node(newest, legs_);
        end_node = best.index;
        to_go = best.to_go;
    }
    expect(end_node < newest.size() && end_node < front_.size(), "stage loop: the end node is outside the front");

    const std::vector<std::uint32_t> path = path_of(isochrones_, end_node);
    std::vector<RoutePoint> points = route_points(isochrones_, path);
    std::vector<MarkCrossing> crossings;
    insert_mark_crossings(points, crossings, isochrones_, path, legs_);

    // Valid because front_ still matches the newest isochrone; arrival_point overwrites it with
    // the state at the mark.
    FrontPoint end = front_[end_node];
    double end_time = isochrones_.back().time;
    if (arrival_) {
        arrival_point(points, end);
        end_time = arrival_->time;
    }

    result = SearchResult{};
    result.points = std::move(points);
    result.night_orders = night_orders_at_end(start_.night, result.points, end_time, order_);
    // Moved only now: the path, the points, the crossings and end_time above were all read from
    // isochrones_.
    result.isochrones = std::move(isochrones_);
    result.crossings = std::move(crossings);
    result.end = end;
    result.start_time = start_.start.time;
    result.end_time = end_time;
    result.to_go = to_go;
    result.isochrones_computed = computed_;
    result.candidates_sailed = candidates_;
    result.states_kept = kept_;
    result.time_taken_ms = ms_since(began_);
    result.expansion_wall_ms = expansion_ms_;
    result.chunk_ms = chunk_s_ * 1000.0;
    result.end_node = end_node;
    result.reason = reason_;
}

void StageLoop::run(SearchResult& result) {
    set_up();
    const FrontPoint& s = start_.start;
    const Leg& first = legs_.front();
    // Only a single plain mark can be reached without sailing, when the start already lies within
    // its radius.
    if (legs_.size() == 1 && !first.gate && geometry::distance_nm(s.lat, s.lon, first.lat, first.lon) <= first.radius) {
        immediate_arrival_ = true;
        reason_ = EndReason::Arrived;
    } else if (s.time >= limit_ - kStageMargin) {
        reason_ = start_.time_limit > wind_end_ ? EndReason::WindEnded : EndReason::LengthReached;
    } else {
        while (stage()) {}
    }
    finish(result);
}

}  // namespace

// The first tier whose `until` lies after the elapsed time wins, so tiers have to be in rising
// order. With tiers until 3600 and 7200, an elapsed 3600 already takes the second. Past the last
// one, its step goes on.
double tier_step(std::span<const StepTier> tiers, double elapsed) {
    if (tiers.empty()) return kDefaultStep;
    for (const StepTier& tier : tiers) {
        if (tier.until > elapsed) return tier.step;
    }
    return tiers.back().step;
}

double next_multiple(double t, double step) {
    // A step that is not positive would never move the search on.
    expect(step > 0, "stage loop: a time step that is not positive");
    // Stages end on multiples of the step on the clock, not at t + step: from 1000 with a step of
    // 600 the result is 1200. The margin makes a t just below 1200 count as 1200, giving 1800 and
    // not a tiny stage.
    const double next = std::floor((t + kStageMargin) / step) * step + step;
    // A step below the clock's resolution at t would leave it where it is: move on at least that.
    return next > t ? next : std::nextafter(t, std::numeric_limits<double>::infinity());
}

double aligned_next(double t, double start_time, double tier, const SearchSettings& settings, double limit) {
    // Only the stage that leaves from the start time uses first_step, and only when it is above 0.
    const bool first = t <= start_time + kStageMargin && settings.first_step > 0;
    const double next = next_multiple(t, first ? settings.first_step : tier);
    return std::min(next, limit);
}

// Returns the earliest window edge strictly between t and next, else next. A stage from 0 to 1800
// with a window from 600 to 1200 is cut at 600. Edges within the margin of either end are passed
// over, as the stage already meets them.
double night_boundary(std::span<const NightWindow> windows, double t, double next) {
    double out = next;
    for (const NightWindow& w : windows) {
        for (double edge : {w.start, w.end}) {
            if (edge > t + kStageMargin && edge < next - kStageMargin && edge < out) out = edge;
        }
    }
    return out;
}

std::uint64_t stage_sectors(const SearchSettings& settings, std::uint64_t isochrones, double effective_step) {
    std::uint64_t sectors = std::min(
        settings.max_sectors, saturating_add(settings.sectors, saturating_mul(isochrones, settings.sector_growth)));
    if (settings.sector_step - kStageMargin > effective_step && settings.sector_step > 0 && effective_step > 0) {
        // A shorter step gets more sectors, up to 4 times as many: a sector_step of 1800 with a
        // step of 600 turns 200 into 600. This comes after the cut to max_sectors, so the result
        // can be above that setting.
        const double factor = std::min(settings.sector_step / effective_step, 4.0);
        sectors = saturating_u64(std::round(factor * double(sectors)));
    }
    return sectors;
}

StagePieces stage_pieces(double step, double substep) {
    if (substep > 0 && step > substep + kStageMargin) {
        // The pieces are equal and none is longer than substep, apart from rounding: 1800 s with a
        // substep of 700 gives 3 pieces of 600 s. The small subtraction keeps a ratio just above a
        // whole number from adding a piece.
        const std::uint64_t n = std::max<std::uint64_t>(1, saturating_u64(std::ceil(step / substep - 1e-9)));
        return {n, step / double(n)};
    }
    return {1, step};
}

NightFlags night_flags(const std::optional<NightRule>& night, double t, double next, std::uint64_t isochrones,
                       bool start_order_none) {
    NightFlags flags;
    // The first stage is free of night rules when there is no start order.
    if (!night || night->windows.empty() || (isochrones == 0 && start_order_none)) return flags;
    for (const NightWindow& w : night->windows) {
        // Both edges are excluded, so a stage that starts right at a window's start is not yet in
        // the night.
        if (!(w.start + kStageMargin < t && t < w.end - kStageMargin)) continue;
        flags.in_night = true;
        flags.limits_orders = night->orders.has_value();
        flags.orders = night->orders.value_or(0);
        flags.ends_inside = w.end - kStageMargin > next;
        break;
    }
    // One level for each possible count of orders used, from 0 to the limit: 2 orders give 3
    // levels. It is set only while the stage ends inside the window.
    if (flags.in_night && flags.ends_inside && flags.limits_orders) flags.levels = std::uint64_t(flags.orders) + 1;
    return flags;
}

void run_stages(SearchResult& result, const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                std::span<const Leg> legs, const SearchSettings& settings, const StartOrder& start_order,
                const SearchControl& control) {
    // run reads the first leg without a check, so an empty list has to be stopped here.
    expect(!legs.empty() && legs.size() <= 256, "stage loop: from 1 to 256 legs");
    StageLoop loop(boat, wind, start, legs, settings, start_order, control);
    loop.run(result);
}

}  // namespace mrv::search
