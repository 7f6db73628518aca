/*
 * Writes the stage label while a temporary lock lives, and releases progress shares.
 */
#include "search/live_progress.hpp"

namespace mrv::search {

void LiveProgress::set_stage(std::string_view label) { lock()->stage = label; }

void drop_live_progress(std::shared_ptr<LiveProgress>&& progress) { progress.reset(); }

}  // namespace mrv::search
