#pragma once
// Whole messages and files into fields: the section reader, then the values from ecCodes,
// and from g2c only when the whole attempt with ecCodes fails.
#include <filesystem>

#include "base/error.hpp"
#include "grib/decoder.hpp"
#include "grib/field.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

// The largest message read: a grid of the most points taken, at 32 bits a value with its
// bitmap, fits about twice; a whole 0.25-degree GFS lead (about 500 MB) holds hundreds of
// messages of a megabyte or two.
inline constexpr std::uint64_t kMaxMessageBytes = std::uint64_t(512) << 20;

// The file's first message; bytes after it are not read. `buffers`, when given, holds the
// message and the decoder's working list instead of fresh blocks: a caller decoding many
// messages of one size lends the same ones to each.
Result<GribField> decode_file(const std::filesystem::path& path, ReusedBuffers* buffers = nullptr);

Result<GribField> decode_message(Bytes bytes, ReusedBuffers* buffers = nullptr);

// One attempt: the first decoder (fallback false) or the second (fallback true).
Result<GribField> decode_with(Bytes bytes, bool fallback);

// The two attempts with the given decoders.
Result<GribField> decode_message_using(Bytes bytes, const ValueDecoder& first, const ValueDecoder& second,
                                       ReusedBuffers* buffers = nullptr);

}  // namespace mrv::grib
