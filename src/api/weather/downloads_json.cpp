/*
 * Turns the snapshot into an array by walking the model table and looking up each part by the
 * model's id. Starting from the table, not from the catalogue's rows, gives a model with nothing
 * stored its entry too, with null for what is absent.
 */
#include "api/weather/downloads_json.hpp"

#include <algorithm>

#include "base/time_forms.hpp"

namespace mrv::api {
namespace {

// Compares ids, not addresses, so the plan's pointers need not point into the model table.
bool lists(const std::vector<const fetch::Model*>& models, std::string_view id) {
    return std::ranges::any_of(models, [&](const fetch::Model* m) { return m->id == id; });
}

nlohmann::ordered_json disk_json(const fetch::ModelSummary& row) {
    // A list of pairs that each start with a string becomes an object, with its keys in this
    // order.
    return {
        {"cycles", row.cycles}, {"bytes", row.bytes}, {"oldest", rfc3339(row.oldest)}, {"newest", rfc3339(row.newest)}};
}

}  // namespace

nlohmann::ordered_json downloads_json(const DownloadsSnapshot& snapshot) {
    auto out = nlohmann::ordered_json::array();
    for (const fetch::Model& model : fetch::models()) {
        const auto row = std::ranges::find(snapshot.summary, model.id, &fetch::ModelSummary::model);
        const auto status = snapshot.statuses.find(model.id);
        auto in_memory = nlohmann::ordered_json::array();
        // For the other models the array stays empty; it is not null.
        if (model.id == fetch::gfs_model().id) {
            for (const fetch::Cycle cycle : snapshot.in_memory) in_memory.push_back(rfc3339(cycle));
        }
        nlohmann::ordered_json entry;
        entry["id"] = model.id;
        entry["fetched"] = lists(snapshot.plan.models, model.id);
        entry["retiring"] = lists(snapshot.plan.dropped_models, model.id);
        entry["status"] =
            status == snapshot.statuses.end() ? nlohmann::ordered_json(nullptr) : model_status_json(status->second);
        // The snapshot holds one job at most, shown under the model it names.
        entry["onDemand"] = snapshot.on_demand && snapshot.on_demand->model == model.id
                                ? pass_json(*snapshot.on_demand)
                                : nlohmann::ordered_json(nullptr);
        entry["disk"] = row == snapshot.summary.end() ? nlohmann::ordered_json(nullptr) : disk_json(*row);
        entry["inMemory"] = std::move(in_memory);
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace mrv::api
