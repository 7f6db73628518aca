#pragma once
// The coarse quantisation of one lead's wind: at most 128 levels of 0.01 x 2^n m/s above the
// lead's smallest value, per component. The route's wind sampling reads the stored wind at
// these levels.
#include <span>

#include "wind/encode_paths.hpp"
#include "wind/float_round.hpp"

namespace mrv::wind {

struct ComponentScale {
    float offset = 0;  // the smallest finite value, m/s
    float step = 0.01f;
    float inv = 100;

    // floor((x - offset) * inv + 0.5) * step + offset, in f32.
    float snap(float x) const { return floor_f32((x - offset) * inv + 0.5f) * step + offset; }

    // The scale of one component of one lead (values in m/s).
    static ComponentScale of(std::span<const float> values);
    // The same on one path, which the processor must run.
    static ComponentScale of(std::span<const float> values, EncodePath path);
};

struct LeadScale {
    float u_offset = 0, u_step = 0.01f, u_inv = 100;
    float v_offset = 0, v_step = 0.01f, v_inv = 100;

    ComponentScale u() const { return {u_offset, u_step, u_inv}; }
    ComponentScale v() const { return {v_offset, v_step, v_inv}; }
    static LeadScale of(ComponentScale u, ComponentScale v) {
        return {u.offset, u.step, u.inv, v.offset, v.step, v.inv};
    }
};

}  // namespace mrv::wind
