#pragma once
// Writes polar files ("mrv-polar/1") and other rules files as people read them: pretty-printed
// JSON with the keys in their stated order and each table row on one line. Used by the
// generator of the packaged polars and by tests that need real polar files.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "boat/polar_file.hpp"

namespace mrv::polars {

// The file's document, keys in the format's order; optional values that are absent are left out.
nlohmann::ordered_json polar_document(const boat::PolarFile& polar);

// Pretty-printed JSON: two spaces a level, arrays of plain values on one line, numbers with
// the fewest digits that read back (a double keeps its ".0"), and a final newline.
std::string pretty_json(const nlohmann::ordered_json& document);

// Writes the text to the path, creating its folder.
Result<void> write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace mrv::polars
