#pragma once
// A download source of a model: its name and a base URL ending in "/". A file's URL is the
// base followed directly by the model's file path.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::fetch {

struct Model;

struct Mirror {
    std::string name;
    std::string base;

    friend bool operator==(const Mirror&, const Mirror&) = default;
};

// A mirror of the model by name (ignoring ASCII case; "google" stands for "gcs"), or a base
// URL of the user's ("http://..." or "https://...") as the mirror "local". Defined with the
// models (model.cpp), whose mirrors it reads.
Result<Mirror> parse_mirror(std::string_view text, const Model& model);

}  // namespace mrv::fetch
