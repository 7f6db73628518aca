#pragma once
// The identity of one forecast file: model, product, cycle and lead.
#include <cstdint>
#include <string>

#include "fetch/cycle.hpp"

namespace mrv::fetch {

struct Model;

struct FileKey {
    const Model* model = nullptr;  // one of the static records; never null in a built key
    std::string product;
    Cycle cycle;
    std::uint32_t lead = 0;
};

// "{model} {cycle} {product} f{lead:03}", e.g. "gfs 2026-09-10T06Z 0p25 f009": the key of the
// download engine's log events and the file's name in its messages. Defined with the models
// (model.cpp), whose records it reads.
std::string file_key_text(const FileKey& key);

}  // namespace mrv::fetch
