/*
 * Lends each thread its one archive: the lease's constructor builds or reshapes it and marks it
 * lent, and the destructor only clears the mark.
 */
#include "search/internal/cell_archive_slot.hpp"

#include <optional>

#include "base/fatal.hpp"

namespace mrv::search {
namespace {

struct Slot {
    std::optional<CellArchive> archive;
    bool lent = false;
};

thread_local Slot t_slot;

}  // namespace

ScratchArchiveLease::ScratchArchiveLease(std::uint64_t stage_sectors, const SearchSettings& settings,
                                         std::uint64_t levels) {
    expect(!t_slot.lent, "scratch cell archive already borrowed on this thread");
    if (!t_slot.archive) {
        t_slot.archive.emplace(CellArchive::empty(stage_sectors, settings, levels));
    } else {
        t_slot.archive->configure(stage_sectors, settings, levels);
    }
    // Set only now: if the set-up above throws, no destructor runs to clear it.
    t_slot.lent = true;
    archive_ = &*t_slot.archive;
}

ScratchArchiveLease::~ScratchArchiveLease() { t_slot.lent = false; }

}  // namespace mrv::search
