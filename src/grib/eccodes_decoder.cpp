#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include <eccodes.h>

#include "grib/decoder.hpp"

namespace mrv::grib {
namespace {

// Stands for a point that the bitmap marks missing; no packed value can equal it.
constexpr double kMissing = -1.0e300;

struct HandleDelete {
    void operator()(codes_handle* h) const { codes_handle_delete(h); }
};

void silent_log(const codes_context*, int, const char*) {}

// Failures come back as values; ecCodes' own printing would only duplicate them on stderr.
void quiet_eccodes() {
    static std::once_flag once;
    std::call_once(once, [] { codes_context_set_logging_proc(codes_context_get_default(), &silent_log); });
}

std::unexpected<Error> eccodes_error(int code) { return fail("ecCodes: {}", codes_get_error_message(code)); }

}  // namespace

Result<std::vector<float>> eccodes_values(Bytes message, const GribSections& sections) {
    quiet_eccodes();
    std::unique_ptr<codes_handle, HandleDelete> h(
        codes_handle_new_from_message(nullptr, message.data(), message.size()));
    if (!h) return fail("ecCodes could not read the message");
    const bool bitmap = sections.bitmap != 255;
    if (bitmap) {
        if (int err = codes_set_double(h.get(), "missingValue", kMissing)) return eccodes_error(err);
    }
    std::size_t count = 0;
    if (int err = codes_get_size(h.get(), "values", &count)) return eccodes_error(err);
    if (count > kMaxGridPoints) return fail("ecCodes: {} values, more than {}", count, kMaxGridPoints);
    std::vector<float> out;
    {
        std::vector<double> wide(count);
        if (int err = codes_get_double_array(h.get(), "values", wide.data(), &count)) return eccodes_error(err);
        out.resize(count);
        if (bitmap) {
            constexpr float nan = std::numeric_limits<float>::quiet_NaN();
            for (std::size_t i = 0; i < count; ++i) out[i] = wide[i] == kMissing ? nan : float(wide[i]);
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = float(wide[i]);
        }
    }  // the 64-bit list goes at once
    return out;
}

}  // namespace mrv::grib
