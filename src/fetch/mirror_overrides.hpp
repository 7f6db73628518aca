#pragma once
// A test-only seam: a model's mirrors replaced by one base address (the loopback file host).
// Set only by the program's own configuration for tests, never by the settings file.
#include <map>
#include <string>
#include <vector>

#include "fetch/mirror.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {

// Model id → base address ("http://127.0.0.1:PORT/").
using MirrorOverrides = std::map<std::string, std::string>;

// The mirror "local" at the override's base when the overrides name the model (id matched
// ignoring ASCII case), else the model's own mirrors.
std::vector<Mirror> model_mirrors(const Model& model, const MirrorOverrides& overrides);

}  // namespace mrv::fetch
