/*
 * Builds one GRIB2 message by loading an ecCodes sample and overwriting its keys from a
 * MessageRecipe. write_file calls write_message, which checks the recipe, owns the handle and runs
 * set_keys; that writes the header keys, passes the field to set_values and switches the packing
 * last. The handle is the state these steps share, and their order matters because some keys
 * depend on others set before them. The finished bytes are copied out before the handle goes.
 * sample_message takes the same way out without changing keys, and wavy_values makes test fields.
 */
#include "grib_writer.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include <eccodes.h>

namespace mrv::grib_writer {
namespace {

// Lets unique_ptr free the ecCodes handle on the early returns as well; write_message gives up
// that ownership in its catch block.
struct HandleDelete {
    void operator()(codes_handle* h) const { codes_handle_delete(h); }
};
using Handle = std::unique_ptr<codes_handle, HandleDelete>;

std::unexpected<Error> key_error(const char* key, int err) {
    return fail("ecCodes cannot set {}: {}", key, codes_get_error_message(err));
}

// Both macros return from the function that uses them, so they fit only functions whose Result can
// be built from key_error's value. The if statement keeps err_ local, which lets many uses follow
// one another in one scope.
#define MRV_SET_LONG(h, key, value) \
    if (int err_ = codes_set_long((h), (key), long(value))) return key_error((key), err_)
#define MRV_SET_DOUBLE(h, key, value) \
    if (int err_ = codes_set_double((h), (key), double(value))) return key_error((key), err_)

// These are ecCodes' own packingType values, unlike the short names of packing_name, which the
// command line uses. The complex kind here includes spatial differencing.
const char* packing_type(Packing p) {
    switch (p) {
        case Packing::simple: return "grid_simple";
        case Packing::complex: return "grid_complex_spatial_differencing";
        case Packing::jpeg: return "grid_jpeg";
        case Packing::png: return "grid_png";
        case Packing::ccsds: return "grid_ccsds";
    }
    return "grid_simple";
}

// The values, with a bitmap when some are missing (NaN).
Result<void> set_values(codes_handle* h, const MessageRecipe& s) {
    bool missing = false;
    for (double v : s.values) missing = missing || std::isnan(v);
    if (missing) {
        // NaN cannot be packed, so a copy of the field carries this marker instead and the recipe
        // stays untouched. The marker must differ from every real value, or a valid point would be
        // taken as missing.
        constexpr double kMissing = 9.999e20;
        std::vector<double> values(s.values);
        for (double& v : values) {
            if (std::isnan(v)) v = kMissing;
        }
        // The bitmap flag and the marker go in before the values, because ecCodes consults them
        // while it encodes the array.
        MRV_SET_LONG(h, "bitmapPresent", 1);
        MRV_SET_DOUBLE(h, "missingValue", kMissing);
        if (int err = codes_set_double_array(h, "values", values.data(), values.size())) {
            return key_error("values", err);
        }
    } else if (int err = codes_set_double_array(h, "values", s.values.data(), s.values.size())) {
        return key_error("values", err);
    }
    return {};
}

Result<void> set_keys(codes_handle* h, const MessageRecipe& s) {
    MRV_SET_LONG(h, "centre", s.centre);
    MRV_SET_LONG(h, "discipline", s.discipline);
    MRV_SET_LONG(h, "year", s.reference[0]);
    MRV_SET_LONG(h, "month", s.reference[1]);
    MRV_SET_LONG(h, "day", s.reference[2]);
    MRV_SET_LONG(h, "hour", s.reference[3]);
    MRV_SET_LONG(h, "minute", s.reference[4]);
    MRV_SET_LONG(h, "second", s.reference[5]);

    // Bit 0x40 makes rows run north and 0x80 makes columns run west. The last point lies n - 1
    // steps from the first, not n: with la1 = 90, nj = 3, dj = 1 and mode 0, la2 is 88; from la1 =
    // -90 with 0x40 set it is -88.
    const bool northwards = (s.scan_mode & 0x40) != 0;
    const bool westwards = (s.scan_mode & 0x80) != 0;
    const double la2 = northwards ? s.la1 + double(s.nj - 1) * s.dj : s.la1 - double(s.nj - 1) * s.dj;
    const double lo2 = westwards ? s.lo1 - double(s.ni - 1) * s.di : s.lo1 + double(s.ni - 1) * s.di;
    MRV_SET_LONG(h, "Ni", s.ni);
    MRV_SET_LONG(h, "Nj", s.nj);
    MRV_SET_LONG(h, "numberOfDataPoints", s.ni * s.nj);
    MRV_SET_LONG(h, "iScansNegatively", westwards ? 1 : 0);
    MRV_SET_LONG(h, "jScansPositively", northwards ? 1 : 0);
    MRV_SET_LONG(h, "jPointsAreConsecutive", (s.scan_mode & 0x20) ? 1 : 0);
    MRV_SET_LONG(h, "alternativeRowScanning", (s.scan_mode & 0x10) ? 1 : 0);
    MRV_SET_DOUBLE(h, "latitudeOfFirstGridPointInDegrees", s.la1);
    MRV_SET_DOUBLE(h, "longitudeOfFirstGridPointInDegrees", s.lo1);
    MRV_SET_DOUBLE(h, "latitudeOfLastGridPointInDegrees", la2);
    MRV_SET_DOUBLE(h, "longitudeOfLastGridPointInDegrees", lo2);
    MRV_SET_DOUBLE(h, "iDirectionIncrementInDegrees", s.di);
    MRV_SET_DOUBLE(h, "jDirectionIncrementInDegrees", s.dj);

    // The template decides which product keys exist, so it is chosen before them. Template 8 has
    // the end-of-interval keys set further down; template 0 does not.
    MRV_SET_LONG(h, "productDefinitionTemplateNumber", s.period_end ? 8 : 0);
    MRV_SET_LONG(h, "parameterCategory", s.category);
    MRV_SET_LONG(h, "parameterNumber", s.number);
    MRV_SET_LONG(h, "typeOfFirstFixedSurface", s.surface);
    // GRIB2 stores a level as value * 10^-factor: 10 with factor 0 is 10, and 25 with factor 1 is
    // 2.5. An absent level is written as missing, which differs from a level of 0.
    if (s.level_value) {
        MRV_SET_LONG(h, "scaleFactorOfFirstFixedSurface", s.level_factor);
        MRV_SET_LONG(h, "scaledValueOfFirstFixedSurface", *s.level_value);
    } else {
        codes_set_missing(h, "scaleFactorOfFirstFixedSurface");
        if (int err = codes_set_missing(h, "scaledValueOfFirstFixedSurface")) {
            return key_error("scaledValueOfFirstFixedSurface", err);
        }
    }
    MRV_SET_LONG(h, "indicatorOfUnitOfTimeRange", s.time_unit);
    MRV_SET_LONG(h, "forecastTime", s.forecast_time);
    if (s.period_end) {
        const DateTime& e = *s.period_end;
        MRV_SET_LONG(h, "yearOfEndOfOverallTimeInterval", e[0]);
        MRV_SET_LONG(h, "monthOfEndOfOverallTimeInterval", e[1]);
        MRV_SET_LONG(h, "dayOfEndOfOverallTimeInterval", e[2]);
        MRV_SET_LONG(h, "hourOfEndOfOverallTimeInterval", e[3]);
        MRV_SET_LONG(h, "minuteOfEndOfOverallTimeInterval", e[4]);
        MRV_SET_LONG(h, "secondOfEndOfOverallTimeInterval", e[5]);
    }

    // Precision is set before the values, since packing rounds them to integers of this many bits
    // after scaling by 10^decimal_scale.
    MRV_SET_LONG(h, "bitsPerValue", s.bits_per_value);
    MRV_SET_LONG(h, "decimalScaleFactor", s.decimal_scale);
    if (auto r = set_values(h, s); !r) return r;
    // The values go in with simple packing; changing the packing type then repacks them
    // (complex packing cannot take over the sample's own values).
    if (s.packing != Packing::simple) {
        // ecCodes takes the string's length through a pointer, hence the named variable.
        std::size_t length = std::string_view(packing_type(s.packing)).size();
        if (int err = codes_set_string(h, "packingType", packing_type(s.packing), &length)) {
            return key_error("packingType", err);
        }
    }
    return {};
}

// The pointer from codes_get_message refers to memory that the handle owns, so the bytes are
// copied while the handle is still alive.
Result<std::vector<std::uint8_t>> message_bytes(codes_handle* h) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (int err = codes_get_message(h, &data, &size)) return fail("ecCodes: {}", codes_get_error_message(err));
    auto* p = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(p, p + size);
}

}  // namespace

std::string_view packing_name(Packing p) {
    switch (p) {
        case Packing::simple: return "simple";
        case Packing::complex: return "complex";
        case Packing::jpeg: return "jpeg";
        case Packing::png: return "png";
        case Packing::ccsds: return "ccsds";
    }
    return "?";
}

Result<std::vector<std::uint8_t>> write_message(const MessageRecipe& recipe) {
    // The field must match the grid exactly; the default 4 x 3 recipe with its empty values is
    // refused here until 12 values are given.
    if (std::uint64_t(recipe.values.size()) != std::uint64_t(recipe.ni * recipe.nj)) {
        return fail("{} values for a {} x {} grid", recipe.values.size(), recipe.ni, recipe.nj);
    }
    // ecCodes 2.28 aborts (an assertion) when a PNG stream comes out longer than the raw values,
    // which is always so for small grids; rough fields of any size can trip it too.
    if (recipe.packing == Packing::png && recipe.ni * recipe.nj < kMinPngPoints) {
        return fail("PNG packing needs at least {} points", kMinPngPoints);
    }
    // The null context selects ecCodes' default one. The sample is looked up by name among the
    // installed samples, and a null handle means it could not be loaded.
    Handle h(codes_grib_handle_new_from_samples(nullptr, "GRIB2"));
    if (!h) return fail("ecCodes has no GRIB2 sample");
    try {
        if (auto r = set_keys(h.get(), recipe); !r) return std::unexpected(std::move(r.error()));
    } catch (...) {
        // A failed ecCodes assertion, thrown by the handler that the reader installs: the handle
        // is left as ecCodes stopped with it.
        h.release();
        return fail("ecCodes failed an internal check while writing");
    }
    return message_bytes(h.get());
}

Result<void> write_file(const MessageRecipe& recipe, const std::filesystem::path& path) {
    // Encoding comes before fopen, so a recipe that fails leaves an existing file at this path as
    // it was.
    auto bytes = write_message(recipe);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail("cannot create {}", path.string());
    bool ok = std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return fail("cannot write {}", path.string());
    return {};
}

Result<std::vector<std::uint8_t>> sample_message(const std::string& sample) {
    Handle h(codes_grib_handle_new_from_samples(nullptr, sample.c_str()));
    if (!h) return fail("ecCodes has no sample {}", sample);
    return message_bytes(h.get());
}

std::vector<double> wavy_values(long ni, long nj, double amplitude, double phase) {
    std::vector<double> out(std::size_t(ni * nj));
    for (long j = 0; j < nj; ++j) {
        for (long i = 0; i < ni; ++i) {
            // Longitude divides by ni because the column after the last is the first again;
            // latitude divides by nj - 1 so that the rows reach both ends, with 1 for a single row
            // to avoid dividing by zero.
            double x = 6.283185307179586 * double(i) / double(ni) + phase;
            double y = 3.141592653589793 * double(j) / double(nj > 1 ? nj - 1 : 1);
            // The weights 0.6 and 0.4 add up to 1, which bounds the field by the amplitude. With
            // ni = 4, amplitude 20 and phase 0, the point i = 1, j = 0 gives 20 * (0.6 - 0.4) = 4.
            // Columns vary fastest, as in scan mode 0.
            out[std::size_t(j * ni + i)] = amplitude * (0.6 * std::sin(x) * std::cos(y) + 0.4 * std::sin(3 * x + y));
        }
    }
    return out;
}

}  // namespace mrv::grib_writer
