// A developer's tool over the download engine:
//   mrv-fetchtool get [--attempts N] [--range a-b | --probe] --mirror URL... KEY
//   mrv-fetchtool units DATADIR MODEL CYCLE LEADS [VARS] --mirror URL --workers N
//   mrv-fetchtool pass CONFIG.json MODEL [--quick]
// `get` prints the outcome of one download; `units` fetches a plan's units into DATADIR and
// prints the catalogued rows of the cycle; `pass` builds the API's state from a headless
// configuration as the server does, runs one fetch pass of the model, then prints the model's
// status and the cycles in the GFS store.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/build_state.hpp"
#include "base/time_forms.hpp"
#include "feed/fetch_pass.hpp"
#include "feed/fetch_status.hpp"
#include "feed/model_client.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/integer_text.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/plan.hpp"
#include "fetch/run_units.hpp"
#include "fetch/transfer_loop.hpp"
#include "headless_config.hpp"

namespace {

using namespace mrv;
using namespace mrv::fetch;

// Exit status 2 marks a badly formed command line, as opposed to 1 for work that was tried and
// failed.
int usage() {
    std::cerr << "usage: mrv-fetchtool get [--attempts N] [--range a-b | --probe] --mirror URL... KEY\n"
                 "       mrv-fetchtool units DATADIR MODEL CYCLE LEADS [VARS] --mirror URL --workers N\n"
                 "       mrv-fetchtool pass CONFIG.json MODEL [--quick]\n";
    return 2;
}

// Prints the error's whole chain to stderr, so that stdout carries just results, and returns the
// exit status for the caller to pass on.
int fail_with(const Error& e) {
    std::cerr << "mrv-fetchtool: " << e.chain() << "\n";
    return 1;
}

// Options and the key may be mixed, and a second stray word is a usage error. The range starts as
// the whole file; if both --probe and --range are given, the later one wins.
int get(const std::vector<std::string>& args) {
    std::uint32_t attempts = 3;
    FetchRange range = WholeFile{};
    std::vector<Mirror> mirrors;
    std::string key;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--attempts" && i + 1 < args.size()) {
            auto n = parse_u32(args[++i]);
            if (!n) return fail_with(n.error());
            attempts = *n;
        } else if (a == "--probe") {
            range = Probe{};
        } else if (a == "--range" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            // Without a dash, or with nothing after it, `last` stays empty and the range is open
            // at its end. So "100-199" sets both ends, while "100-" and "100" set the first one
            // alone.
            const auto dash = text.find('-');
            auto first = parse_u64(text.substr(0, dash));
            if (!first) return fail_with(first.error());
            MessageRange r{*first, std::nullopt, 1};
            if (dash != std::string::npos && dash + 1 < text.size()) {
                auto last = parse_u64(text.substr(dash + 1));
                if (!last) return fail_with(last.error());
                r.last = *last;
            }
            range = r;
        } else if (a == "--mirror") {
            // Takes words as mirrors until the next option, but leaves the last word of the
            // command line alone because it may be the key. With `--mirror A B KEY`, A and B are
            // taken; at KEY the test i + 2 < args.size() fails, and the outer loop then reads KEY
            // as the key.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--") && i + 2 < args.size()) {
                // This subcommand takes no model, so mirrors are read against the GFS model.
                auto m = parse_mirror(args[++i], gfs_model());
                if (!m) return fail_with(m.error());
                mirrors.push_back(*m);
            }
        } else if (key.empty()) {
            key = a;
        } else {
            return usage();
        }
    }
    if (key.empty()) return usage();
    auto client = FetchClient::build(std::move(mirrors), attempts, std::chrono::seconds(120));
    if (!client) return fail_with(client.error());
    TransferLoop loop;
    // The fetch is a task that does its work when the loop runs it; run() hands back its result,
    // so the rest of the function is plain sequential code.
    auto result = loop.run(fetch_from_mirrors(*client, key, range));
    // A failed download is one of the outcomes this command reports, so it goes to stdout, yet the
    // exit status is still 1.
    if (!result) {
        std::cout << "failed: " << result.error().chain() << "\n";
        return 1;
    }
    if (auto* got = std::get_if<Got>(&*result)) {
        std::cout << fmt::format("got from {} ({}): {} bytes\n", got->mirror.name, got->mirror.base, got->body.size());
    } else {
        // Absence is an answer and not an error, so the command still ends with 0.
        std::cout << "absent: " << std::get<Absent>(*result).what << "\n";
    }
    return 0;
}

// Works in stages that depend on one another: read the arguments, make a plan, ask the catalogue
// what is still to fetch, fetch it, then read the cycle's rows back. The first stage that fails
// ends the command with its error.
int units(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string mirror_text;
    std::size_t workers = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mirror" && i + 1 < args.size()) {
            mirror_text = args[++i];
        } else if (args[i] == "--workers" && i + 1 < args.size()) {
            auto n = parse_u32(args[++i]);
            if (!n) return fail_with(n.error());
            workers = *n;
        } else {
            // Words that are not a known option with a value land here in order, so DATADIR,
            // MODEL, CYCLE, LEADS and VARS are told apart by position alone.
            positional.push_back(args[i]);
        }
    }
    // Four words leave out VARS and five include it. The mirror is required, whereas the number of
    // workers defaults to one.
    if (positional.size() < 4 || positional.size() > 5 || mirror_text.empty()) return usage();
    const std::filesystem::path data_dir = positional[0];
    // The model is looked up before the mirror is parsed, because parse_mirror() needs it.
    const Model* model = model_by_id(positional[1]);
    if (!model) return fail_with(Error::format("unknown model {}", positional[1]));
    auto cycle = parse_cycle(positional[2]);
    if (!cycle) return fail_with(cycle.error());
    auto leads = parse_leads(positional[3]);
    if (!leads) return fail_with(leads.error());
    std::vector<std::string> var_texts;
    // Without VARS the list stays empty, and parse_variables() decides what an empty list stands
    // for.
    if (positional.size() == 5) var_texts.push_back(positional[4]);
    auto vars = parse_variables(var_texts);
    if (!vars) return fail_with(vars.error());
    auto mirror = parse_mirror(mirror_text, *model);
    if (!mirror) return fail_with(mirror.error());
    // The command has no option for the product, so the model's first one is used, both for the
    // plan and for the rows read back at the end. The model must list at least one.
    const std::string product(model->products.front());
    auto plan = new_plan(*model, product, {*cycle}, *leads, *vars);
    if (!plan) return fail_with(plan.error());
    auto catalogue = Catalogue::open(catalogue_path(data_dir));
    if (!catalogue) return fail_with(catalogue.error());
    // Compares the plan with the data directory and the catalogue; `present` counts what needs no
    // fetching, and `units` holds the work left.
    auto selection = units_to_fetch(*plan, data_dir, *catalogue);
    if (!selection) return fail_with(selection.error());
    auto client = FetchClient::build({*mirror}, 3, std::chrono::seconds(120));
    if (!client) return fail_with(client.error());
    TransferLoop loop;
    // Just `units` is moved out of the selection, so `present` can still be printed below. The
    // client, the directory and the catalogue are locals that outlive this call.
    auto step = loop.run(run_units(std::move(selection->units), *client, data_dir, *catalogue, workers, {}));
    // An error here means that the step as a whole broke off. Units that failed one by one are
    // reported in the counts printed next and do not change the exit status.
    if (!step) return fail_with(step.error());
    std::cout << fmt::format("present {} fetched {} failed {} bytes {} not_published {} failed_units {}\n",
                             selection->present, step->fetched, step->failed, step->bytes, step->not_published.size(),
                             step->failed_units.size());
    // The query names the model, product and cycle but not the leads or variables, so rows from
    // earlier calls for the same cycle are listed too.
    auto rows = catalogue->messages(model->id, product, *cycle);
    if (!rows) return fail_with(rows.error());
    for (const MessageRow& r : *rows) {
        // The lead is padded to three digits, so 6 h prints as f006.
        std::cout << fmt::format("{} {} {} f{:03} {} \"{}\" {} bytes={} source={} msg_num={} offset={}\n", r.model,
                                 r.product, fetch::cycle_text(r.cycle), r.lead_h, r.variable, r.level, r.path, r.bytes,
                                 r.source, r.msg_num, r.offset);
    }
    return 0;
}

int pass(const std::vector<std::string>& args) {
    bool quick = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--quick") {
            quick = true;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return usage();
    auto config = headless::read_headless_config(positional[0]);
    if (!config) return fail_with(config.error());
    const Model* model = model_by_id(positional[1]);
    if (!model) return fail_with(Error::format("unknown model {}", positional[1]));
    // A start time in the configuration sets where the clock begins; otherwise the default clock
    // is used. build_state() receives the same clock, so the choice must come first.
    const feed::UtcClock clock =
        config->clock_start ? feed::UtcClock::starting_at(*config->clock_start) : feed::UtcClock();
    auto built = api::build_state(*config, clock);
    if (!built) return fail_with(built.error());
    // The fetch loop is missing when the configuration turns fetching off. The pass below
    // dereferences it, so this check has to come before.
    if (!built->fetch_loop) return fail_with(Error::format("fetching is off in {}", positional[0]));
    // This is a reference into `built`, which therefore has to stay alive until the last output
    // below.
    feed::FeedState& state = built->state->feed;
    const feed::FetchPlan plan = feed::current_plan(state);
    auto client = feed::build_model_client(*built->fetch_loop, *model);
    if (!client) return fail_with(client.error());
    auto catalogue = Catalogue::open(catalogue_path(state.data_dir));
    if (!catalogue) return fail_with(catalogue.error());
    TransferLoop loop;
    auto result = loop.run(feed::fetch_pass(state, *built->fetch_loop, plan, *model, *client, *catalogue, quick));
    // A failed pass does not end the command here: the status and the store are still printed, as
    // they help to explain the failure, and the last line turns the result into the exit status.
    if (!result) std::cout << "pass failed: " << result.error().chain() << "\n";
    // Stays at its default values when the pass left no entry for the model.
    feed::ModelStatus status;
    {
        // The entry is copied while the lock is held, and the JSON is made from the copy after the
        // block has released it.
        auto held = state.fetch_status.lock.lock();
        if (auto it = state.fetch_status.entries.find(model->id); it != state.fetch_status.entries.end()) {
            status = it->second;
        }
    }
    std::cout << feed::model_status_json(status).dump() << "\n";
    std::vector<std::string> cycles;
    {
        // Holds the read lock while walking the runs, since they belong to the shared state; the
        // texts are collected here and printed once it is released.
        auto held = state.runs_lock.read();
        for (const auto& run : state.runs.runs()) {
            cycles.push_back(fmt::format("{} leads={}", fetch::cycle_text(run->cycle), run->leads.size()));
        }
    }
    std::cout << "gfs store: " << fmt::format("{}", fmt::join(cycles, ", ")) << "\n";
    return result ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    // With argc equal to 2 both pointers are the same and the list is empty, so a bare subcommand
    // reaches its own usage check.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "get") return get(args);
    if (command == "units") return units(args);
    if (command == "pass") return pass(args);
    return usage();
}
