/*
 * Describes the wind chosen for a request: it makes the record for a single run and writes any
 * record as the run object. The segments decide between "game" and "newest", while the step comes
 * from the source itself.
 */
#include "api/weather/chosen_wind.hpp"

#include "api/time_text.hpp"

namespace mrv::api {

const wind::RunBlend* blend_of(const wind::WindSource& source) {
    // Offsets can nest, so each is peeled off in turn; use the returned pointer only while
    // `source` lives.
    const wind::WindSource* s = &source;
    while (const wind::WindOffset* offset = s->as_offset()) s = &offset->inner;
    return s->as_blend();
}

ChosenWind run_last_time(wind::SharedRun run) {
    // The run is read before it is moved away below, and must have at least one lead. A last lead
    // of 120 ends 432000 s after the cycle.
    std::string model = run->model;
    const fetch::Cycle cycle = run->cycle;
    const std::uint32_t last = run->leads.back();
    const double end = wind::cycle_seconds(*run) + double(last) * 3600.0;
    return {wind::WindSource::run(std::move(run)), std::nullopt, std::move(model), cycle, end, last};
}

nlohmann::ordered_json wind_source_json(const ChosenWind& chosen) {
    nlohmann::ordered_json out;
    out["model"] = chosen.model;
    out["cycle"] = rfc3339(chosen.cycle);
    out["lastLead"] = chosen.last_lead;
    out["end"] = time_text(chosen.end);
    out["wind"] = chosen.segments ? "game" : "newest";
    if (const wind::RunBlend* blend = blend_of(chosen.source)) out["step"] = blend->step();
    if (chosen.segments) {
        auto segments = nlohmann::ordered_json::array();
        for (const wind::WindSegment& s : *chosen.segments) {
            nlohmann::ordered_json o;
            o["cycle"] = rfc3339(s.cycle);
            o["from"] = time_text(s.from);
            o["to"] = time_text(s.to);
            if (s.blend_from) o["blendFrom"] = rfc3339(*s.blend_from);
            segments.push_back(std::move(o));
        }
        out["segments"] = std::move(segments);
    }
    return out;
}

}  // namespace mrv::api
