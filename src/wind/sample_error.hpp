#pragma once
// Why a run cannot be sampled at a time or place.
#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace mrv::wind {

class SampleError {
public:
    enum class Kind { BeforeFirstLead, AfterLastLead, BadLatitude, OutsideGrid };

    static SampleError before_first_lead(double hours, std::uint32_t first) {
        return {Kind::BeforeFirstLead, hours, first};
    }
    static SampleError after_last_lead(double hours, std::uint32_t last) { return {Kind::AfterLastLead, hours, last}; }
    static SampleError bad_latitude(double latitude) { return {Kind::BadLatitude, latitude, 0}; }
    static SampleError outside_grid(double longitude) { return {Kind::OutsideGrid, longitude, 0}; }

    Kind kind() const { return kind_; }
    // The hours, the latitude or the longitude.
    double value() const { return value_; }
    // The first or last lead (hours).
    std::uint32_t lead() const { return lead_; }

    // The display text.
    std::string message() const;
    // The variant's name and its fields: "BeforeFirstLead(-0.5, 0)".
    std::string debug() const;
    // As an error value, for a chain.
    Error error() const { return Error(message()); }

    friend bool operator==(const SampleError&, const SampleError&) = default;

private:
    SampleError(Kind kind, double value, std::uint32_t lead) : kind_(kind), value_(value), lead_(lead) {}
    Kind kind_;
    double value_;
    std::uint32_t lead_;
};

}  // namespace mrv::wind
