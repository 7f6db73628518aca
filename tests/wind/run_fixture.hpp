/*
 * Builds fields, leads and lists of leads in memory for one fixed cycle, each helper resting on
 * the one before. Values are constant across a field unless a test passes its own.
 */
#pragma once
// Hand-made fields for runs: a small grid and values given per lead.
#include <chrono>
#include <vector>

#include "grib/field.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run.hpp"

namespace mrv::wind::fixture {

using namespace std::chrono;

inline const UtcTime kCycle = sys_days(year(2026) / 9 / 10) + hours(6);

inline grib::GribField field(const char* name, long long lead_hours, std::vector<float> values, std::uint32_t ni = 3,
                             std::uint32_t nj = 2) {
    grib::GribField f;
    f.name = name;
    f.reference_time = kCycle;
    // Leads are held in seconds: 3 hours become 10800.
    f.lead = grib::Lead(lead_hours * 3600);
    f.valid_time = kCycle + f.lead;
    // Nothing here checks the size, so callers must pass ni * nj values.
    f.values = std::move(values);
    f.ni = ni, f.nj = nj;
    f.la1 = 10, f.lo1 = 0, f.dj = 1, f.di = 1;
    return f;
}

inline LeadFields lead(long long hours, float u = 5, float v = -3, std::optional<float> p = 101325) {
    LeadFields e{field("UGRD", hours, std::vector<float>(6, u)), field("VGRD", hours, std::vector<float>(6, v)), {}};
    // Passing nullopt for p leaves msl empty, which makes a wind-only lead.
    if (p) e.msl = field("PRMSL", hours, std::vector<float>(6, *p));
    return e;
}

inline std::vector<LeadFields> leads(std::initializer_list<long long> hours) {
    std::vector<LeadFields> out;
    for (long long h : hours) out.push_back(lead(h, float(h), -float(h)));
    return out;
}

}  // namespace mrv::wind::fixture
