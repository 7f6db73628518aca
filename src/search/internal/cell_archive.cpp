#include "search/internal/cell_archive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"
#include "base/saturating.hpp"

namespace mrv::search {
namespace {

// S beats C: at least C's progress, and at least C's stamina less the slack. Every comparison
// with NaN is false, so a row holding NaN beats nothing and is beaten by nothing.
inline bool beats(double s_progress, double s_stamina, double c_progress, double c_stamina, double tolerance) {
    return s_progress >= c_progress && s_stamina >= c_stamina - tolerance;
}

}  // namespace

CellArchive CellArchive::empty(std::uint64_t stage_sectors, const SearchSettings& settings, std::uint64_t levels) {
    CellArchive archive;
    archive.configure(stage_sectors, settings, levels);
    return archive;
}

void CellArchive::configure(std::uint64_t stage_sectors, const SearchSettings& settings, std::uint64_t levels) {
    width_ = 360.0 / static_cast<double>(std::max<std::uint64_t>(1, stage_sectors));
    fan_ = settings.fan;
    sectors_ = std::max<std::uint64_t>(1, saturating_u64(std::ceil(2.0 * fan_ / width_)));
    keys_ = settings.tack_key ? 2 : 1;
    labels_ = std::clamp<std::uint64_t>(settings.labels, 1, 255);
    tolerance_ = settings.tolerance;
    levels_ = std::max<std::uint64_t>(1, levels);

    // Cells are named by 32-bit indices (and kNoSlot is reserved), so the shape must fit them.
    const std::uint64_t limit = kNoSlot;
    const bool fits = sectors_ <= limit / keys_ && levels_ <= limit / (keys_ * sectors_);
    expect(fits, "cell archive: more cells than 32-bit indices can name");
    const std::size_t cells = static_cast<std::size_t>(levels_ * (sectors_ << (settings.tack_key ? 1 : 0)));
    if (slot_.size() < cells) slot_.resize(cells, kNoSlot);
    if (count_.size() < cells) count_.resize(cells, 0);
}

void CellArchive::check_cell(std::uint64_t cell) const {
    expect(cell < slot_.size() && cell < count_.size(), "cell archive: cell index out of range");
}

void CellArchive::check_slot(std::uint32_t slot) const {
    expect(std::uint64_t(slot) + labels_ <= rows_.size(), "cell archive: a cell's rows run past the storage");
}

void CellArchive::move_row(std::uint32_t slot, std::uint8_t from, std::uint8_t to) {
    rows_[slot + to] = rows_[slot + from];
    row_keys_[slot + to] = row_keys_[slot + from];
}

void CellArchive::insert(std::uint64_t cell, const SearchNode& c) {
    check_cell(cell);
    expect(levels_ >= 1, "cell archive: no level");
    const std::uint64_t block = cell - cell % levels_;
    const std::uint64_t block_end = block + levels_;
    expect(block_end <= slot_.size(), "cell archive: cell index out of range");
    const double tol = tolerance_;
    const double cp = c.progress;
    const double cs = c.front.stamina;

    // A row of a lower level (fewer night orders spent) that beats the candidate drops it.
    for (std::uint64_t b = block; b < cell; ++b) {
        const std::uint32_t slot = slot_[b];
        if (slot == kNoSlot) continue;
        check_slot(slot);
        const Key* keys = row_keys_.data() + slot;
        const std::uint8_t n = count_[b];
        for (std::uint8_t i = 0; i < n; ++i) {
            if (beats(keys[i].progress, keys[i].stamina, cp, cs, tol)) return;
        }
    }

    // The candidate removes what it beats at higher levels, even when its own cell then
    // refuses it.
    for (std::uint64_t b = cell + 1; b < block_end; ++b) {
        const std::uint32_t slot = slot_[b];
        if (slot == kNoSlot || count_[b] == 0) continue;
        check_slot(slot);
        const Key* keys = row_keys_.data() + slot;
        const std::uint8_t n = count_[b];
        std::uint8_t kept = 0;
        for (std::uint8_t i = 0; i < n; ++i) {
            if (beats(cp, cs, keys[i].progress, keys[i].stamina, tol)) continue;
            if (kept != i) move_row(slot, i, kept);
            ++kept;
        }
        count_[b] = kept;
    }

    // First use of the cell: reserve its rows once, for the rest of the stage.
    if (slot_[cell] == kNoSlot) {
        const std::size_t at = rows_.size();
        expect(at + labels_ <= kNoSlot, "cell archive: more rows than 32-bit slots can name");
        slot_[cell] = static_cast<std::uint32_t>(at);
        used_.push_back(static_cast<std::uint32_t>(cell));
        rows_.resize(at + labels_, c);
        row_keys_.resize(at + labels_, Key{cp, cs});
        count_[cell] = 1;
        return;
    }

    // The cell in use: a row that beats the candidate drops it; otherwise the rows it beats go.
    const std::uint32_t slot = slot_[cell];
    check_slot(slot);
    Key* keys = row_keys_.data() + slot;
    const std::uint8_t n = count_[cell];
    expect(n <= labels_, "cell archive: a cell holds more rows than its labels");
    for (std::uint8_t i = 0; i < n; ++i) {
        if (beats(keys[i].progress, keys[i].stamina, cp, cs, tol)) return;
    }
    std::uint8_t h = 0;
    for (std::uint8_t i = 0; i < n; ++i) {
        if (beats(cp, cs, keys[i].progress, keys[i].stamina, tol)) continue;
        if (h != i) move_row(slot, i, h);
        ++h;
    }

    // Kept in order of progress, greatest first; among equals the older stays first.
    std::uint8_t pos = 0;
    while (pos < h && !(keys[pos].progress < cp)) ++pos;
    if (pos >= labels_) {
        count_[cell] = h;
        return;
    }
    const auto grown = static_cast<std::uint8_t>(std::min<std::uint64_t>(std::uint64_t(h) + 1, labels_));
    for (std::uint8_t i = grown - 1; i > pos; --i) move_row(slot, i - 1, i);
    rows_[slot + pos] = c;
    keys[pos] = Key{cp, cs};
    count_[cell] = grown;
}

void CellArchive::drain_into(std::vector<CellRow>& out) {
    for (std::uint32_t cell : used_) {
        const std::uint32_t slot = slot_[cell];
        check_slot(slot);
        const std::uint8_t n = count_[cell];
        for (std::uint8_t i = 0; i < n; ++i) out.push_back({cell, rows_[slot + i]});
    }
    clear();
}

void CellArchive::clear() {
    for (std::uint32_t cell : used_) {
        slot_[cell] = kNoSlot;
        count_[cell] = 0;
    }
    used_.clear();
    rows_.clear();
    row_keys_.clear();
}

std::size_t CellArchive::sort_for_front() {
    std::sort(used_.begin(), used_.end());
    std::size_t total = 0;
    for (std::uint32_t cell : used_) total += count_[cell];
    return total;
}

void CellArchive::write_front(FrontPoint* points, PathNode* nodes) const {
    std::size_t at = 0;
    for (std::uint32_t cell : used_) {
        const std::uint32_t slot = slot_[cell];
        check_slot(slot);
        for (std::uint8_t i = 0; i < count_[cell]; ++i, ++at) {
            points[at] = rows_[slot + i].front;
            nodes[at] = rows_[slot + i].path;
        }
    }
}

bool CellArchive::dominated(std::uint64_t cell, double progress, double stamina) const {
    check_cell(cell);
    expect(levels_ >= 1, "cell archive: no level");
    const double tol = tolerance_;
    for (std::uint64_t b = cell - cell % levels_; b < cell; ++b) {
        const std::uint32_t slot = slot_[b];
        if (slot == kNoSlot) continue;
        check_slot(slot);
        const Key* keys = row_keys_.data() + slot;
        for (std::uint8_t i = 0; i < count_[b]; ++i) {
            if (beats(keys[i].progress, keys[i].stamina, progress, stamina, tol)) return true;
        }
    }
    // The cell's own rows in one pass: one that beats the candidate drops it, and so does a
    // cell already holding `labels` rows ahead of it.
    const std::uint32_t slot = slot_[cell];
    if (slot == kNoSlot) return false;
    check_slot(slot);
    const Key* keys = row_keys_.data() + slot;
    const std::uint8_t n = count_[cell];
    std::uint64_t ahead = 0;
    for (std::uint8_t i = 0; i < n; ++i) {
        if (beats(keys[i].progress, keys[i].stamina, progress, stamina, tol)) return true;
        ahead += keys[i].progress > progress ? 1u : 0u;
    }
    return ahead >= labels_;
}

std::span<const SearchNode> CellArchive::live(std::uint64_t cell) const {
    check_cell(cell);
    const std::uint32_t slot = slot_[cell];
    if (slot == kNoSlot) return {};
    check_slot(slot);
    return {rows_.data() + slot, count_[cell]};
}

ArchiveFront front_from_archive(CellArchive&& archive) {
    CellArchive consumed = std::move(archive);
    const std::size_t total = consumed.sort_for_front();
    ArchiveFront front;
    front.points.resize(total);
    front.nodes.resize(total);
    consumed.write_front(front.points.data(), front.nodes.data());
    return front;
}

}  // namespace mrv::search
