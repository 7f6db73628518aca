#include "search/internal/front_expansion.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/fatal.hpp"
#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/internal/front_expansion_frame.hpp"
#include "search/internal/sail_piece_parts.hpp"
#include "search/internal/sail_segment.hpp"
#include "search/internal/step_checks.hpp"
#include "search/internal/step_speed.hpp"
#include "search/internal/twa_list.hpp"
#include "search/sail_piece.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include "search/internal/cell_archive_slot.hpp"

namespace mrv::search {
namespace {

struct Candidate {
    OrderKind kind = OrderKind::twa;
    double value = 0;
};

struct CurrentOrder {
    bool present = false;
    Candidate order;
};

bool differs(const Candidate& c, const CurrentOrder& current) {
    return !current.present || c.kind != current.order.kind || c.value != current.order.value || std::isnan(c.value);
}

// One sailed step with what the tests of its state and its scoring need.
struct Sailed {
    StepResult step;
    double last_speed = 0;
    const StepContext* context = nullptr;  // a one-piece step's, after the middle wind
    bool several = false;  // the pieces are in the expander's list
};

// One candidate under one sail mode, planned before any is sailed.
struct Job {
    Candidate cand;
    double twa = 0;
    std::uint32_t context = 0;  // 0: the state's context, k > 0: first_[k - 1]
    const StepContext* sailed_from = nullptr;  // that context, once every job is planned
    std::uint8_t mode = kSailModeKeep;
    std::uint8_t night = 0;
    bool changed = false;  // the order differs from the one in force
};

// The parts of a job's one-piece step as they are sailed.
struct JobParts {
    bool middle = false;  // the step is sailed in the wind read at its middle
    PieceAim aim;  // the order's angle and its sine and cosine, for both of the step's winds
    PieceWind wind;  // the wind the step is sailed in
    PieceOrder order;
    PieceSail sail;
    PieceMove move;
    PiecePlace place;
};

// Where a step's end falls: its unit vector, and its parts in the current leg's frame.
struct Framed {
    geometry::Vec3 unit;
    FanParts parts;
};

// The lists an expander fills for each state, kept by each thread for its life and lent to
// one chunk at a time: a chunk's states then ask nothing of the allocator once the lists have
// grown. Every list is cleared or written before it is read, state by state.
struct ExpanderLists {
    std::vector<double> twas;
    std::vector<double> twa_scratch;
    std::vector<Candidate> candidates;
    std::vector<StepPiece> pieces;
    std::vector<StepPiece> partial;
    std::vector<Job> jobs;
    std::vector<JobParts> parts;
    std::vector<Framed> framed;
    std::vector<StepContext> first;
};

struct ListsSlot {
    ExpanderLists lists;
    bool lent = false;
};

thread_local ListsSlot t_lists;

// The thread's lists, or fresh ones when they are lent already.
class ListsLease {
public:
    ListsLease() : own_(t_lists.lent ? std::make_optional<ExpanderLists>() : std::nullopt) {
        if (!own_) t_lists.lent = true;
    }
    ~ListsLease() {
        if (!own_) t_lists.lent = false;
    }
    ListsLease(const ListsLease&) = delete;
    ListsLease& operator=(const ListsLease&) = delete;
    ExpanderLists& lists() { return own_ ? *own_ : t_lists.lists; }

private:
    std::optional<ExpanderLists> own_;
};

class Expander {
public:
    Expander(const ExpansionContext& context, CellArchive& archive, ChunkResult& out, ExpanderLists& lists)
        : c_(context),
          settings_(*context.settings),
          setup_(*context.boat),
          leg_(*context.leg),
          archive_(archive),
          out_(out),
          autosail_((setup_.options & boat::kOptionAutosail) != 0),
          at_t_(*context.wind, context.t),
          at_middle_(*context.wind, context.t + context.dt / 2.0),
          twas_(lists.twas),
          twa_scratch_(lists.twa_scratch),
          candidates_(lists.candidates),
          pieces_(lists.pieces),
          partial_(lists.partial),
          jobs_(lists.jobs),
          parts_(lists.parts),
          framed_(lists.framed),
          first_(lists.first) {}

    void expand(std::size_t index, const FrontPoint& state);

private:
    void candidates_of(const FrontPoint& state, const PathNode& node, const StepContext& sc, double reach,
                       double mark_distance, const CurrentOrder& current);
    // Each candidate's sail modes as jobs, with its own context on the first isochrone.
    void plan(const PathNode& node, const StepContext& sc, const Candidate& cand, const CurrentOrder& current);
    const StepContext& job_context(const StepContext& sc, const Job& job) const {
        return job.context == 0 ? sc : first_[job.context - 1];
    }
    // One-piece steps, part by part over every job; each job's values are those of sailing
    // it alone with `sail_piece`.
    void sail_one_piece(const StepContext& sc);
    void sail_parts(double dt);
    // The context a one-piece job was sailed with: its own, or middle_ holding its middle wind.
    const StepContext& sailed_context(const Job& job, const JobParts& parts);
    void finish(std::size_t index, const PathNode& node, const StepContext& sc, const Job& job, const Sailed& s,
                const StateTests& tests, double mark_distance, const Framed* framed);
    // Each one-piece job's end framed in the current leg, before any is settled.
    void frame_jobs(const StepContext& sc);
    void settle(std::size_t index, const StepContext& sc, const StepContext& context, const Candidate& cand, double twa,
                std::uint8_t mode, const Sailed& s, const StateTests& state_tests, double mark_distance,
                std::uint32_t orders, std::uint8_t night, const Framed* framed);
    bool arrival_clear(const StepContext& context, const Candidate& cand, std::uint8_t mode, const Sailed& s,
                       const BlockTests& block, double offset);
    PathNode path_node(std::size_t index, const StepContext& sc, const Candidate& cand, double twa, const Sailed& s,
                       std::uint32_t orders, std::uint8_t night) const;

    const ExpansionContext& c_;
    const SearchSettings& settings_;
    const BoatSetup& setup_;
    const Leg& leg_;
    CellArchive& archive_;
    ChunkResult& out_;
    const bool autosail_;
    // The wind at the isochrone's time and at its steps' middle.
    const wind::WindAtTime at_t_;
    const wind::WindAtTime at_middle_;
    // The last wind cell each of them read: a chunk's states lie close together, and a state's
    // steps' middles closer still.
    wind::CellCorners state_corners_;
    wind::CellCorners middle_corners_;
    double sin_lon_ = 0;
    double cos_lon_ = 1;
    std::vector<double>& twas_;
    std::vector<double>& twa_scratch_;
    std::vector<Candidate>& candidates_;
    std::vector<StepPiece>& pieces_;
    std::vector<StepPiece>& partial_;
    std::vector<Job>& jobs_;
    std::vector<JobParts>& parts_;  // as long as jobs_ or longer, never cleared
    std::vector<Framed>& framed_;  // likewise
    std::vector<StepContext>& first_;  // first-isochrone candidates' contexts
    Sailed sailed_;
    StepContext middle_;  // a context with a one-piece job's middle wind
    const StepContext* middle_of_ = nullptr;  // the context middle_ is a copy of, but for the wind
};

void Expander::expand(std::size_t index, const FrontPoint& state) {
    expect(index < c_.nodes.size(), "front expansion: a state without its node");
    const PathNode& node = c_.nodes[index];

    // The wind at the state.
    const auto wind = state.time == c_.t ? at_t_.sample(state.lat, state.lon, state_corners_)
                                         : wind::wind_source_sample(*c_.wind, state.lat, state.lon, c_.t);
    if (!wind) return;
    ++out_.winds_read;
    if (!(wind->tws > 0.0)) return;
    const StepContext sc = maneuver_costs(setup_, state, wind->twd, wind->tws);
    middle_of_ = nullptr;  // a new state's context, perhaps at the last one's address
    sin_lon_ = std::sin(state.lon * geometry::kDegToRad);
    cos_lon_ = std::cos(state.lon * geometry::kDegToRad);

    // The angles to try.
    const float ws = std::max(static_cast<float>(wind->tws), 0.0f) / 0.1f;
    const boat::ColumnSummary& column = c_.table->columns[twa_column(wind->tws)];
    twa_list(twa_range(column.up_twa, column.down_twa, settings_), state.twa, settings_, twas_, twa_scratch_);

    // Reach, and what the steps are tested against.
    const double reach = reach_speed_bound(c_, ws) * c_.dt / 3600.0;
    const StateTests tests = state_tests(c_, state.lat, state.lon, reach);
    const double mark_distance = geometry::distance_nm(state.lat, state.lon, leg_.lat, leg_.lon);

    // The order in force, from the state's node.
    CurrentOrder current;
    if (node.order_kind == OrderKind::twa) current = {true, {OrderKind::twa, node.order_twa}};
    else if (node.order_kind == OrderKind::heading) current = {true, {OrderKind::heading, double(node.order_heading)}};

    candidates_of(state, node, sc, reach, mark_distance, current);
    jobs_.clear();
    first_.clear();
    for (const Candidate& cand : candidates_) plan(node, sc, cand, current);
    // first_ is complete: its addresses hold for the state's jobs.
    for (Job& job : jobs_) job.sailed_from = &job_context(sc, job);

    // Each job's step; then, in the jobs' order, their tests and scores.
    if (c_.pieces <= 1) {
        sail_one_piece(sc);
        frame_jobs(sc);
        for (std::size_t j = 0; j < jobs_.size(); ++j) {
            const Job& job = jobs_[j];
            const JobParts& p = parts_[j];
            // One record for every job: a fresh one would be cleared for each.
            Sailed& s = sailed_;
            s.context = &sailed_context(job, p);
            s.step = piece_result(*job.sailed_from, p.order, p.sail, p.move, p.place, c_.dt);
            s.last_speed = s.step.speed;
            s.several = false;
            finish(index, node, sc, job, s, tests, mark_distance, &framed_[j]);
        }
        return;
    }
    for (const Job& job : jobs_) {
        const auto seg = sail_segment(setup_, *c_.wind, job_context(sc, job), job.cand.kind, job.cand.value, job.mode,
                                      c_.dt, c_.piece_length, settings_.midpoint, c_.dt, pieces_);
        if (!seg) continue;
        Sailed s;
        s.step = seg->step;
        s.last_speed = seg->last_speed;
        s.several = true;
        finish(index, node, sc, job, s, tests, mark_distance, nullptr);
    }
}

void Expander::candidates_of(const FrontPoint& state, const PathNode& node, const StepContext& sc, double reach,
                             double mark_distance, const CurrentOrder& current) {
    // Each angle on both tacks, the heading held now, and the course straight to a point
    // mark within reach.
    candidates_.clear();
    for (double v : twas_) {
        if (v >= 179.999999999) {
            candidates_.push_back({OrderKind::twa, 180.0});
        } else {
            candidates_.push_back({OrderKind::twa, v});
            candidates_.push_back({OrderKind::twa, -v});
        }
    }
    candidates_.push_back({OrderKind::heading, geometry::wrap360(std::round(geometry::wrap360(state.heading)))});
    if (!leg_.gate && reach + leg_.radius >= mark_distance) {
        double direct = geometry::wrap180(sc.twd - geometry::rhumb(state.lat, state.lon, leg_.lat, leg_.lon).bearing);
        if (settings_.whole_degrees) direct = std::round(direct);
        candidates_.push_back({OrderKind::twa, direct});
    }

    // Inside a night window a state that has spent its changes keeps its order; the order
    // in force is always a candidate there.
    if (c_.in_night) {
        if (c_.limits_orders && node.night_orders >= c_.order_limit) candidates_.clear();
        if (current.present) {
            const bool there = std::any_of(candidates_.begin(), candidates_.end(), [&](const Candidate& k) {
                return k.kind == current.order.kind && k.value == current.order.value;
            });
            if (!there) candidates_.push_back(current.order);
        }
    }
}

void Expander::plan(const PathNode& node, const StepContext& sc, const Candidate& cand, const CurrentOrder& current) {
    Job job;
    job.cand = cand;
    // The angle, on a copy of the state's context.
    job.twa = cand.kind == OrderKind::twa ? geometry::wrap180(cand.value) : geometry::wrap180(sc.twd - cand.value);
    const double twa = job.twa;
    // First isochrone: the candidate's own copy of the context, changed. Later isochrones
    // sail the state's context as it is.
    if (c_.first_best_sail || c_.first_candidate_state) {
        StepContext first = sc;
        if (c_.first_best_sail) first.state.sail = boat::sail_id(setup_.best_sail(std::fabs(twa), sc.tws));
        if (c_.first_candidate_state && std::fabs(twa) > 0.0 && std::fabs(twa) < 180.0) {
            first.state.tack = twa > 0.0;
            first.state.twa = twa;
        }
        first_.push_back(first);
        job.context = static_cast<std::uint32_t>(first_.size());
    }
    const StepContext& context = job_context(sc, job);

    // Sail modes: keep first, then change.
    std::uint8_t modes[2] = {kSailModeKeep, 0};
    std::size_t mode_count = 1;
    if (autosail_) {
        modes[0] = kSailModeAuto;
    } else if (!c_.in_night && settings_.sail_by_table) {
        const TableSpeedAt at = table_speed_at(setup_, twa, sc.tws, context.state.sail);
        if (at.best_sail != context.state.sail) {
            if (!settings_.sail_table_flag && at.best > at.speed * setup_.change_above) {
                modes[0] = at.best_sail;
            } else {
                modes[1] = at.best_sail;
                mode_count = 2;
            }
        }
    }

    // Night limit.
    job.changed = differs(cand, current);
    if (c_.in_night) {
        const unsigned changes = (job.changed ? 1u : 0u) + node.night_orders;
        if (c_.limits_orders && changes > c_.order_limit) {
            if (job.context != 0) first_.pop_back();
            return;
        }
        if (c_.step_ends_inside) job.night = static_cast<std::uint8_t>(std::min(changes, 255u));
    }
    for (std::size_t m = 0; m < mode_count; ++m) {
        job.mode = modes[m];
        jobs_.push_back(job);
    }
}

void Expander::sail_parts(double dt) {
    // Plain pointers: the lists' own pointers would be read again after every byte stored.
    const std::size_t n = jobs_.size();
    const Job* const jobs = jobs_.data();
    JobParts* const parts = parts_.data();
    const BoatSetup& setup = setup_;
    for (std::size_t j = 0; j < n; ++j) parts[j].order = piece_order(parts[j].wind, parts[j].aim);
    for (std::size_t j = 0; j < n; ++j) {
        JobParts& p = parts[j];
        const SailState& state = jobs[j].sailed_from->state;
        const PieceSail tack = piece_tack(setup, state, p.order.twa);
        // A twa's opposite, just sailed in the same wind from the same sail under the same mode,
        // has this twa's sail and speed.
        const JobParts* q = j > 0 ? &parts[j - 1] : nullptr;
        if (q != nullptr && q->wind.tws == p.wind.tws && std::fabs(q->order.twa) == std::fabs(p.order.twa) &&
            jobs[j - 1].mode == jobs[j].mode && jobs[j - 1].sailed_from->state.sail == state.sail) {
            p.sail = {q->sail.speed, q->sail.sail, tack.bits, tack.tack};
        } else {
            p.sail = tack;
            piece_speed(setup, p.wind.tws, state.sail, p.order.twa, jobs[j].mode, p.sail);
        }
        piece_sail_change(state.sail, p.sail);
    }
    for (std::size_t j = 0; j < n; ++j) {
        parts[j].move = piece_move(*jobs[j].sailed_from, parts[j].sail.bits, parts[j].sail.speed, dt);
    }
    for (std::size_t j = 0; j < n; ++j) {
        JobParts& p = parts[j];
        p.place = piece_place(*jobs[j].sailed_from, p.move.distance, p.order.sin_h, p.order.cos_h);
    }
}

void Expander::sail_one_piece(const StepContext& sc) {
    const double dt = c_.dt;
    const std::size_t n = jobs_.size();
    if (parts_.size() < n) parts_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        parts_[j].wind = piece_wind(*jobs_[j].sailed_from);
        parts_[j].aim = piece_aim(jobs_[j].cand.kind, jobs_[j].cand.value);
        parts_[j].middle = false;
    }
    if (dt > kMidpointAbove && settings_.midpoint) {
        // The first half of each step finds its middle, where the wind is read.
        sail_parts(dt / 2.0);
        const double time = sc.state.time + dt / 2.0;  // every job's context is at the state's time
        for (std::size_t j = 0; j < n; ++j) {
            JobParts& p = parts_[j];
            const geometry::LatLonDeg at = piece_end(jobs_[j].sailed_from->state, p.place);
            const auto w = time == at_middle_.time() ? at_middle_.sample(at.lat, at.lon, middle_corners_)
                                                     : wind::wind_source_sample(*c_.wind, at.lat, at.lon, time);
            if (!w || !(w->tws > 0.0)) continue;
            p.middle = true;
            p.wind = {w->twd, w->tws, std::sin(w->twd * geometry::kDegToRad), std::cos(w->twd * geometry::kDegToRad)};
        }
    }
    sail_parts(dt);
}

const StepContext& Expander::sailed_context(const Job& job, const JobParts& parts) {
    const StepContext& context = *job.sailed_from;
    if (!parts.middle) return context;
    // Only the wind differs from the context: the copy is made once per context.
    if (middle_of_ != &context) {
        middle_ = context;
        middle_of_ = &context;
    }
    middle_.twd = parts.wind.twd;
    middle_.tws = parts.wind.tws;
    middle_.sin_twd = parts.wind.sin_twd;
    middle_.cos_twd = parts.wind.cos_twd;
    return middle_;
}

void Expander::frame_jobs(const StepContext& sc) {
    const std::size_t n = jobs_.size();
    if (framed_.size() < n) framed_.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        framed_[j].unit =
            step_end_unit(sc.sin_lat, sc.cos_lat, sin_lon_, cos_lon_, parts_[j].place.dlat, parts_[j].place.dlon);
    }
    for (std::size_t j = 0; j < n; ++j) framed_[j].parts = fan_parts(leg_, framed_[j].unit);
}

void Expander::finish(std::size_t index, const PathNode& node, const StepContext& sc, const Job& job, const Sailed& s,
                      const StateTests& tests, double mark_distance, const Framed* framed) {
    ++out_.steps_sailed;
    std::uint32_t orders = node.orders + (job.changed ? 1u : 0u);
    if (!job.changed && !autosail_ && (s.step.maneuvers & kManeuverBitSailChange) != 0) ++orders;
    const StepContext& context = *job.sailed_from;

    // A step longer than the reach its state was tested for could leave the reach box:
    // it is tested for its own length instead, so that no coast goes untested.
    if (s.step.distance > tests.reach) {
        const StateTests wider = state_tests(c_, sc.state.lat, sc.state.lon, s.step.distance);
        settle(index, sc, context, job.cand, job.twa, job.mode, s, wider, mark_distance, orders, job.night, framed);
    } else {
        settle(index, sc, context, job.cand, job.twa, job.mode, s, tests, mark_distance, orders, job.night, framed);
    }
}

bool Expander::arrival_clear(const StepContext& context, const Candidate& cand, std::uint8_t mode, const Sailed& s,
                             const BlockTests& block, double offset) {
    const OrderKind kind = cand.kind;
    if (!s.several) {
        const StepResult part = sail_piece(setup_, *s.context, kind, cand.value, mode, offset);
        return !leg_blocked(block, context.state, part.end);
    }
    // The pieces that end before the arrival whole, then the one that holds it up to it.
    const double arrival = c_.t + offset;
    partial_.clear();
    for (const StepPiece& p : pieces_) {
        if (p.result.end.time <= arrival) {
            partial_.push_back(p);
            continue;
        }
        const double span = std::max(arrival - p.start.time, 0.0);
        partial_.push_back({sail_piece(setup_, p.context, kind, cand.value, p.mode, span), p.start, p.context, p.mode});
        break;
    }
    return !leg_blocked(block, partial_);
}

PathNode Expander::path_node(std::size_t index, const StepContext& sc, const Candidate& cand, double twa,
                             const Sailed& s, std::uint32_t orders, std::uint8_t night) const {
    const FrontPoint& end = s.step.end;
    PathNode p;
    p.lat = end.lat;
    p.lon = end.lon;
    if (cand.kind == OrderKind::twa) {
        p.order_kind = OrderKind::twa;
        p.order_twa = twa;
        p.order_heading = static_cast<float>(geometry::wrap360(sc.twd - twa));
    } else {
        const double heading = geometry::wrap360(cand.value);
        p.order_kind = OrderKind::heading;
        p.order_heading = static_cast<float>(heading);
        p.order_twa = geometry::wrap180(sc.twd - heading);
    }
    p.parent = static_cast<std::uint32_t>(index);
    p.orders = orders;
    p.speed = static_cast<float>(s.step.speed);
    p.twd = static_cast<float>(sc.twd);
    p.tws = static_cast<float>(sc.tws);
    p.penalty_added = static_cast<float>(s.step.penalty_added);
    p.penalty_left = static_cast<float>(end.penalty_left);
    p.stamina = static_cast<float>(end.stamina);
    p.night_orders = night;
    p.maneuvers = s.step.maneuvers;
    p.sail = end.sail;
    p.tack = end.tack;
    return p;
}

void Expander::settle(std::size_t index, const StepContext& sc, const StepContext& context, const Candidate& cand,
                      double twa, std::uint8_t mode, const Sailed& s, const StateTests& tests, double mark_distance,
                      std::uint32_t orders, std::uint8_t night, const Framed* framed) {
    const FrontPoint& end = s.step.end;
    const std::span<const StepPiece> pieces =
        s.several ? std::span<const StepPiece>(pieces_) : std::span<const StepPiece>();

    // The mark.
    // A point mark farther than the step can reach is missed: most steps end here, without a call.
    std::optional<double> offset;
    if (leg_.gate || mark_distance - s.step.distance <= leg_.radius) {
        offset = mark_offset(leg_, tests.target, mark_distance, context.state, s.step, pieces, c_.t);
    }

    // Where the end falls in a leg's fan, its progress and its cell; none outside the fan.
    const geometry::Vec3 unit =
        framed != nullptr ? framed->unit
                          : step_end_unit(sc.sin_lat, sc.cos_lat, sin_lon_, cos_lon_, s.step.dlat, s.step.dlon);
    const std::uint64_t levels = archive_.levels();
    struct Scored {
        FanPlace place;
        double progress;
        std::uint64_t sector;
        std::uint64_t cell;
    };
    auto parts_in = [&](const Leg& leg) {
        return framed != nullptr && &leg == &leg_ ? framed->parts : fan_parts(leg, unit);
    };
    auto aim_in = [&](const Leg& leg) { return fan_aim_of(parts_in(leg), archive_.fan()); };
    // Rising with the azimuth: each operation rounds monotonically. The floor of a number at
    // least 0 is the conversion's truncation, and below a whole number exactly when the number
    // is: no call to the library's floor.
    auto sector_at = [&](double azimuth) -> std::uint64_t {
        const double raw = std::max((archive_.fan() + azimuth) / archive_.width(), 0.0);
        const std::uint64_t last = archive_.sectors() - 1;
        return raw < double(last) ? static_cast<std::uint64_t>(raw) : last;
    };
    auto cell_at = [&](std::uint64_t sector) {
        return archive_.cell_of(sector, end.tack, std::min<std::uint64_t>(night, levels - 1));
    };
    auto scored = [&](const Leg& leg, const FanAim& aim, std::uint64_t sector, std::uint64_t cell) {
        const FanPlace place = fan_place(aim);
        return Scored{place, leg_progress(leg, place, s.last_speed, end, settings_.order_cost, orders), sector, cell};
    };
    auto score = [&](const Leg& leg) -> std::optional<Scored> {
        const std::optional<FanAim> aim = aim_in(leg);
        if (!aim) return std::nullopt;
        const std::uint64_t sector = sector_at(aim->azimuth);
        return scored(leg, *aim, sector, cell_at(sector));
    };
    auto row_of = [&](const Leg& leg, const Scored& at, float crossing) {
        SearchNode row;
        row.progress = at.progress;
        row.front = end;
        row.path = path_node(index, sc, cand, twa, s, orders, night);
        row.path.bearing = static_cast<float>(geometry::wrap360(leg.axis_bearing + at.place.azimuth));
        row.path.distance = static_cast<float>(leg.toward_mark ? -at.place.distance : at.place.distance);
        row.path.sector = static_cast<std::uint16_t>(std::min<std::uint64_t>(at.sector, 0xFFFF));
        row.path.leg = leg.index;
        row.path.crossing = crossing;
        return row;
    };
    // What the step is tested against, asked only of the few steps that get that far.
    auto blocked = [&] {
        const BlockTests block = tests.block(c_);
        return s.several ? leg_blocked(block, pieces_) : leg_blocked(block, context.state, end);
    };

    // Past the mark, on to the next leg.
    if (offset && c_.next_leg != nullptr) {
        if (!c_.box.holds(end.lat, end.lon) || blocked()) return;
        const std::optional<Scored> at = score(*c_.next_leg);
        if (!at) return;
        out_.next_rows.push_back(
            {static_cast<std::uint32_t>(at->cell), row_of(*c_.next_leg, *at, static_cast<float>(*offset))});
        return;
    }

    // The last mark reached: the earliest arrival whose way to the mark is clear.
    std::optional<bool> is_blocked;
    if (offset) {
        const double time = c_.t + *offset;
        if (!out_.arrival || time < out_.arrival->time) {
            is_blocked = blocked();
            const bool clear =
                !*is_blocked || !tests.any_kept() || arrival_clear(context, cand, mode, s, tests.block(c_), *offset);
            if (clear) {
                ChunkArrival a;
                a.kind = cand.kind;
                a.value = cand.value;
                a.from = context.state;
                if (!s.several) a.context = *s.context;
                a.time = time;
                a.parent = static_cast<std::uint32_t>(index);
                a.twd = sc.twd;
                a.tws = sc.tws;
                a.dt = c_.dt;
                a.piece_length = c_.piece_length;
                a.sail_mode = mode;
                out_.arrival = a;
            }
        }
    }

    // A regular state: the cheap dominance test first, then the costly crossing tests.
    if (!c_.box.holds(end.lat, end.lon)) return;
    // Most steps are beaten in their cell: bounds of the azimuth and the distance drop them
    // without an arc tangent. The azimuth's bounds give the cell when both fall in one sector
    // (the sector rises with the azimuth), or drop a step wholly outside the fan; the progress
    // from a distance at least the true one (and, on a folded leg, a fold at least the true
    // one) is at least the true progress, so what the cell beats at the bound it beats at the
    // true progress.
    const FanParts parts = parts_in(leg_);
    const std::optional<AzimuthSpan> span = fan_azimuth_span(parts);
    auto beaten_above = [&](std::uint64_t cell, double across, double along) {
        const std::optional<DistanceSpan> distance = fan_distance_span(across, along);
        if (!distance) return false;
        const std::optional<double> most =
            leg_progress_above(leg_, *distance, span, s.last_speed, end, settings_.order_cost, orders);
        return most && archive_.dominated(cell, *most, end.stamina);
    };
    std::optional<std::uint64_t> bounded_cell;  // the cell the bounds were tried in
    if (span) {
        const double fan = archive_.fan();
        if (span->hi < -fan || span->lo > fan) return;
        if (-fan <= span->lo && span->hi <= fan && sector_at(span->lo) == sector_at(span->hi)) {
            bounded_cell = cell_at(sector_at(span->lo));
            if (beaten_above(*bounded_cell, parts.across, parts.along)) return;
        }
    }
    const std::optional<FanAim> aim = fan_aim_of(parts, archive_.fan());
    if (!aim) return;
    const std::uint64_t sector = sector_at(aim->azimuth);
    const std::uint64_t cell = cell_at(sector);
    if (bounded_cell != cell && beaten_above(cell, aim->across, aim->along)) return;
    const Scored at = scored(leg_, *aim, sector, cell);
    if (archive_.dominated(at.cell, at.progress, end.stamina)) return;
    if (!is_blocked) is_blocked = blocked();
    if (*is_blocked) return;
    archive_.insert(at.cell, row_of(leg_, at, -1.0f));
}

}  // namespace

ChunkResult expand_front(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> states,
                         CellArchive& archive) {
    const auto started = std::chrono::steady_clock::now();
    ChunkResult out;
    ListsLease lease;
    Expander expander(context, archive, out, lease.lists());
    for (std::size_t i = 0; i < states.size(); ++i) expander.expand(base + i, states[i]);

    // The archive's rows, cell by cell in the order the cells got storage.
    out.rows.reserve(archive.stored_rows());
    archive.drain_into(out.rows);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return out;
}

ChunkResult expand_chunk(const ExpansionContext& context, std::size_t base, std::span<const FrontPoint> chunk) {
    const bool levelled = context.in_night && context.limits_orders && context.step_ends_inside;
    const std::uint64_t levels = levelled ? std::uint64_t(context.order_limit) + 1 : 1;
    ScratchArchiveLease lease(context.stage_sectors, *context.settings, levels);
    return expand_front(context, base, chunk, lease.archive());
}

std::vector<ChunkResult> expand_front_chunks(std::span<const FrontPoint> slice, std::size_t chunk_length,
                                             const ExpansionContext& context, std::size_t first) {
    const std::size_t length = std::max<std::size_t>(chunk_length, 1);
    const std::size_t chunks = (slice.size() + length - 1) / length;
    // One slot per chunk, each written by the chunk's own task: chunk order whatever the order
    // in which the pool finishes them.
    std::vector<ChunkResult> results(chunks);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks, 1), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t c = r.begin(); c != r.end(); ++c) {
            const std::size_t at = c * length;
            const std::size_t n = std::min(length, slice.size() - at);
            results[c] = expand_chunk(context, first + at, slice.subspan(at, n));
        }
    });
    return results;
}

}  // namespace mrv::search
