/*
 * Turns a file key into one line of text, checking the model pointer before its id is read.
 */
#include "fetch/file_key.hpp"

#include <fmt/format.h>

#include "base/fatal.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {

std::string file_key_text(const FileKey& key) {
    expect(key.model != nullptr, "a file key names its model");
    return fmt::format("{} {} {} f{:03}", key.model->id, cycle_text(key.cycle), key.product, key.lead);
}

}  // namespace mrv::fetch
