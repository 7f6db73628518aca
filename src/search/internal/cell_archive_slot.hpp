#pragma once
// Each pool worker's own scratch archive, kept for the life of its thread and lent for one
// chunk at a time, so that its tables stop growing once the largest stage has been seen.
#include <cstdint>

#include "search/internal/cell_archive.hpp"
#include "search/search_settings.hpp"

namespace mrv::search {

// The calling thread's scratch archive, configured for the stage, for as long as this lives.
// Borrowing it again on the same thread before the lease ends is an internal error.
class ScratchArchiveLease {
public:
    ScratchArchiveLease(std::uint64_t stage_sectors, const SearchSettings& settings, std::uint64_t levels);
    ~ScratchArchiveLease();
    ScratchArchiveLease(const ScratchArchiveLease&) = delete;
    ScratchArchiveLease& operator=(const ScratchArchiveLease&) = delete;

    [[nodiscard]] CellArchive& archive() const { return *archive_; }

private:
    CellArchive* archive_;
};

}  // namespace mrv::search
