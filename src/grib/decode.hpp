#pragma once
// Whole messages and files into fields: the section reader, then the values from ecCodes,
// and from g2c only when the whole attempt with ecCodes fails.
#include <filesystem>

#include "base/error.hpp"
#include "grib/decoder.hpp"
#include "grib/field.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

// The file's first message; bytes after it are ignored.
Result<GribField> decode_file(const std::filesystem::path& path);

Result<GribField> decode_message(Bytes bytes);

// One attempt: the first decoder (fallback false) or the second (fallback true).
Result<GribField> decode_with(Bytes bytes, bool fallback);

// The two attempts with the given decoders.
Result<GribField> decode_message_using(Bytes bytes, const ValueDecoder& first, const ValueDecoder& second);

}  // namespace mrv::grib
