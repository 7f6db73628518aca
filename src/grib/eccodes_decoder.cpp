#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include <eccodes.h>

#include "grib/decoder.hpp"
#include "grib/reused_buffers.hpp"

namespace mrv::grib {
namespace {

// Stands for a point that the bitmap marks missing; no packed value can equal it.
constexpr double kMissing = -1.0e300;

// ecCodes meets some malformed data with a failed internal assertion, which by default ends
// the process. Ours turns it into an exception that unwinds through ecCodes' frames (built
// with unwind tables) back to the call below, which frees the handle. What the failing
// function held in its own frame (a PNG reader's state) is lost: the data check refuses the
// messages known to reach an assertion before ecCodes sees them.
struct EccodesAssertion {
    std::string message;
};

[[noreturn]] void throw_assertion(const char* message) { throw EccodesAssertion{message ? message : "assertion"}; }

void silent_log(const codes_context*, int, const char*) {}

void set_up_eccodes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Failures come back as values; ecCodes' own printing would only repeat them on stderr.
        codes_context_set_logging_proc(codes_context_get_default(), &silent_log);
        codes_set_codes_assertion_failed_proc(&throw_assertion);
    });
}

std::unexpected<Error> eccodes_error(int code) { return fail("ecCodes: {}", codes_get_error_message(code)); }

Result<std::vector<float>> values_of(codes_handle* h, bool bitmap, ReusedBuffers* buffers) {
    if (bitmap) {
        if (int err = codes_set_double(h, "missingValue", kMissing)) return eccodes_error(err);
    }
    std::size_t count = 0;
    if (int err = codes_get_size(h, "values", &count)) return eccodes_error(err);
    if (count > kMaxGridPoints) return fail("ecCodes: {} values, more than {}", count, kMaxGridPoints);
    // Neither list is zero-filled first: each is written whole. The 64-bit list is the
    // caller's reused one when it lends one.
    std::unique_ptr<double[]> owned;
    double* wide = nullptr;
    if (buffers) {
        wide = buffers->values(count);
    } else {
        owned.reset(new double[count]);
        wide = owned.get();
    }
    if (int err = codes_get_double_array(h, "values", wide, &count)) return eccodes_error(err);
    std::vector<float> out(wide, wide + count);  // round to nearest
    if (bitmap) {
        for (std::size_t i = 0; i < count; ++i) {
            if (wide[i] == kMissing) out[i] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    return out;  // a 64-bit list of its own goes at once
}

}  // namespace

void prepare_eccodes() { set_up_eccodes(); }

Result<std::vector<float>> eccodes_values(Bytes message, const GribSections& sections, ReusedBuffers* buffers) {
    set_up_eccodes();
    codes_handle* h = nullptr;
    try {
        h = codes_handle_new_from_message(nullptr, message.data(), message.size());
        if (!h) return fail("ecCodes could not read the message");
        auto values = values_of(h, sections.bitmap != 255, buffers);
        codes_handle_delete(h);
        return values;
    } catch (const EccodesAssertion& a) {
        // The handle itself is whole: ecCodes stopped inside one of its accessors.
        if (h) codes_handle_delete(h);
        return fail("ecCodes: {}", a.message);
    }
}

}  // namespace mrv::grib
