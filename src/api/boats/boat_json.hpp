#pragma once
// The small JSON objects that every boats answer shares: one sail, the option list, a boat's
// foil model and a boat's summary.
#include <cstdint>
#include <optional>

#include "api/boats/json_out.hpp"
#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"

namespace mrv::api {

// id, name, key, short, label, requires (the first option the sail needs, or null).
void sail_json(JsonOut& out, boat::Sail sail);
// The same keys written into an object already begun.
void sail_fields(JsonOut& out, boat::Sail sail);

// The seven sails in id order.
void sails_json(JsonOut& out);

// The ten options in table order, each {name, code}.
void options_json(JsonOut& out);

// ratio, twaMin, twaMax, twaMerge, twsMin, twsMax, twsMerge.
void foil_json(JsonOut& out, const boat::Boat& boat);
// The same keys written into an object already begun.
void foil_fields(JsonOut& out, const boat::Boat& boat);

// The summary's twenty-two keys, written into the object already begun.
void boat_summary_fields(JsonOut& out, const boat::Boat& boat);

// The summary as an object of its own.
void boat_summary_json(JsonOut& out, const boat::Boat& boat);

// The keys every answer about one boat at some options begins with: id, name, legacy, tws (when
// the answer is at one wind speed), options, optionsCode and clamp.
void boat_answer_head(JsonOut& out, const boat::Boat& boat, std::optional<float> tws, boat::Options options,
                      bool clamp);

// A number of a computed value, null when not finite.
inline void optional_number(JsonOut& out, const std::optional<double>& value) {
    if (value) {
        out.number(*value);
    } else {
        out.null();
    }
}

}  // namespace mrv::api
