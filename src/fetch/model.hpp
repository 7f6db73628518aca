#pragma once
// The static records of the six weather models and the lookups over them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/cycle.hpp"
#include "fetch/file_key.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/mirror.hpp"
#include "fetch/variable.hpp"

namespace mrv::fetch {

// How the messages of one file are found.
enum class InventoryKind {
    idx,  // a NOAA text inventory beside each file: path + ".idx"
    index,  // an ECMWF JSON-lines inventory: path without ".grib2" + ".index"
    none,  // one field a file, downloaded whole
};

// One field that the system takes from a model.
struct ModelVariable {
    std::string_view key;  // the common variable's key
    std::string_view name;  // the model's own name of the field
    std::string_view level;  // the level text of a NOAA inventory; empty for the others
    float scale = 1.0f;  // brings decoded values to the common variable's unit
    std::uint32_t first_lead = 0;
};

struct Coverage {
    double north, west, south, east;
    friend bool operator==(const Coverage&, const Coverage&) = default;
};

// Minutes after the cycle time at which its files begin to appear and by which all are out.
struct DelayMinutes {
    std::uint32_t first, last;
    friend bool operator==(const DelayMinutes&, const DelayMinutes&) = default;
};

using LeadHoursFn = LeadList (*)(std::uint32_t cycle_hour);
using FilePathFn = std::string (*)(const FileKey& key, std::string_view field);
using DelayFn = DelayMinutes (*)(std::uint32_t cycle_hour);

struct Model {
    std::string_view id;
    std::string_view label;
    std::string_view provider;
    std::string_view attribution;
    std::span<const std::string_view> products;  // the first is the main product
    std::span<const std::uint32_t> cycle_hours;
    std::span<const std::uint32_t> fetch_hours;  // ascending; the cycles the system fetches
    std::span<const Mirror> mirrors;  // in the order downloads try them
    std::span<const ModelVariable> variables;
    LeadHoursFn lead_hours;
    FilePathFn file_path;  // relative to a mirror base; models with an inventory ignore the field
    std::optional<Coverage> coverage;  // none for a global model
    DelayMinutes delay_minutes;
    DelayFn delay_override = nullptr;  // where set, replaces delay_minutes for its cycle hour
    bool ai = false;
    bool bzip2 = false;
    InventoryKind inventory = InventoryKind::none;
};

// gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu, in that order; records live for the
// whole process.
std::span<const Model> models();
const Model& gfs_model();

// By id, trimmed of Unicode white space, ignoring ASCII case.
const Model* model_by_id(std::string_view id);

// The model's field of a common variable key (ASCII case ignored); none when the model lacks it.
const ModelVariable* model_variable(const Model& model, std::string_view key);

// The lead hours of one of the model's cycles: its schedule for the cycle's hour of day.
LeadList cycle_lead_hours(const Model& model, Cycle cycle);

// The model's display fields (clouds, temperature, rain, snow) in the model's order.
std::vector<Variable> display_variables(const Model& model);

// The newest of the model's fetched cycles at or before the time (minutes and seconds of the
// time do not count).
Cycle newest_cycle_at(const Model& model, std::chrono::sys_seconds t);

template <class Duration>
Cycle newest_cycle_at(const Model& model, std::chrono::sys_time<Duration> t) {
    return newest_cycle_at(model, std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace mrv::fetch
