#pragma once
// The pruning of the search: the fan of bearings around a leg's course is cut into sectors,
// kept apart by tack and by night-order level, and each resulting cell holds at most `labels`
// states that beat one another in neither progress nor stamina.
//
// This sits on the search's hottest path, so the storage is flat: every row lives in one list,
// a cell reserves its `labels` rows once, and an insertion allocates only when a cell is first
// used (and not even then once the list's capacity has grown).
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "search/search_node.hpp"
#include "search/search_settings.hpp"

namespace mrv::search {

// A row drained from an archive with the cell it was kept in.
struct CellRow {
    std::uint32_t cell = 0;
    SearchNode row;
};

// One leg's part of the next front and of the next isochrone, of equal length and in one order.
struct ArchiveFront {
    std::vector<FrontPoint> points;
    std::vector<PathNode> nodes;
};

class CellArchive {
public:
    static constexpr std::uint32_t kNoSlot = 0xFFFF'FFFF;

    // A new archive with no storage, configured for a stage.
    static CellArchive empty(std::uint64_t stage_sectors, const SearchSettings& settings, std::uint64_t levels);

    // Sets the shape for a stage and lengthens the tables to fit it. The tables never shrink
    // and existing entries are left alone: reconfigure only a drained archive.
    void configure(std::uint64_t stage_sectors, const SearchSettings& settings, std::uint64_t levels);

    // Offers one candidate to `cell`; it is stored or dropped.
    void insert(std::uint64_t cell, const SearchNode& row);

    // Appends, for each cell in the order it got storage, its live rows best first, then
    // leaves the archive empty with its capacity kept for the next chunk.
    void drain_into(std::vector<CellRow>& out);

    // Empties the archive, keeping its storage, ready to be configured for another stage.
    void clear();

    // For writing the archive's front in place: orders the used cells by index and gives the
    // number of live rows; `write_front` then writes them, in the order `front_from_archive`
    // gives, at `points` and `nodes` (each with room for that many).
    std::size_t sort_for_front();
    void write_front(FrontPoint* points, PathNode* nodes) const;

    // The cell of a state: level + levels * (tack + keys * sector), the sector capped at
    // sectors - 1, the level at levels - 1, and the tack ignored when tacks share cells.
    // Inline: every step asks it.
    [[nodiscard]] std::uint64_t cell_of(std::uint64_t sector, bool tack, std::uint64_t level) const {
        const std::uint64_t s = std::min(sector, sectors_ - 1);
        const std::uint64_t l = std::min(level, levels_ - 1);
        const std::uint64_t t = keys_ == 2 && tack ? 1 : 0;
        return l + levels_ * (t + keys_ * s);
    }

    // Whether a candidate of this progress and stamina would be dropped by a row already kept
    // at a lower level of its block or in its own cell, or by its own cell being full of rows
    // of greater progress: a cheap test to run before the costly ones.
    [[nodiscard]] bool dominated(std::uint64_t cell, double progress, double stamina) const;

    // The live rows of a cell, greatest progress first.
    [[nodiscard]] std::span<const SearchNode> live(std::uint64_t cell) const;

    [[nodiscard]] std::uint64_t sectors() const { return sectors_; }
    [[nodiscard]] double width() const { return width_; }
    [[nodiscard]] double fan() const { return fan_; }
    [[nodiscard]] std::uint64_t keys() const { return keys_; }
    [[nodiscard]] std::uint64_t levels() const { return levels_; }
    [[nodiscard]] std::uint64_t labels() const { return labels_; }
    [[nodiscard]] double tolerance() const { return tolerance_; }
    // Cells of the current shape: levels * sectors * keys.
    [[nodiscard]] std::uint64_t cells() const { return levels_ * sectors_ * keys_; }
    // The cells that have storage, in the order they got it.
    [[nodiscard]] std::span<const std::uint32_t> used() const { return used_; }
    // Rows held in storage, live or reserved.
    [[nodiscard]] std::size_t stored_rows() const { return rows_.size(); }

private:
    CellArchive() = default;

    // The two dominance keys of a row, kept beside the rows so that comparisons read 16 bytes
    // instead of two cache lines of a row.
    struct Key {
        double progress;
        double stamina;
    };

    // A cell's storage from its slot, checked against the row list.
    void check_slot(std::uint32_t slot) const;
    void check_cell(std::uint64_t cell) const;
    // Moves row `from` of a cell's storage to place `to`, with its key.
    void move_row(std::uint32_t slot, std::uint8_t from, std::uint8_t to);

    std::vector<std::uint32_t> slot_;
    std::vector<std::uint8_t> count_;
    std::vector<std::uint32_t> used_;
    std::vector<SearchNode> rows_;
    std::vector<Key> row_keys_;  // one per row of `rows_`
    std::uint64_t sectors_ = 1;
    double width_ = 360;
    double fan_ = 0;
    std::uint64_t keys_ = 1;
    std::uint64_t levels_ = 1;
    std::uint64_t labels_ = 1;
    double tolerance_ = 0;
};

// The archive's states as one leg's part of the next front: every cell with storage in index
// order, its live rows best first, split into their two halves (the progress is dropped).
ArchiveFront front_from_archive(CellArchive&& archive);

}  // namespace mrv::search
