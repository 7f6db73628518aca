/*
 * Turns the text of a box into a window of grid rows and columns and copies that window out of a
 * field. parse_bbox gives the four numbers, bbox_window checks them and widens the box to whole
 * cells, and cut_window copies the values row by row. cut_window does not check the window against
 * the grid, so it must be given the grid the window was made for.
 */
#include "fields/grid_window.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/ascii_trim.hpp"
#include "base/text_forms.hpp"
#include "fields/pressure_smoothing.hpp"

namespace mrv::fields {
namespace {

// A floor or ceil result as an index, saturating (below 0 gives 0).
std::uint32_t to_index(double x) {
    // The negated test sends NaN to 0 too. Both limits are needed because casting a double outside
    // the integer's range is undefined.
    if (!(x > 0)) return 0;
    if (x >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(x);
}

double positive_mod(double x, double m) {
    // fmod keeps the sign of x, so a negative remainder is shifted up. A tiny negative one can
    // round to m itself, so callers must allow for a result equal to m.
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r;
}

}  // namespace

GridWindow whole_grid(const wind::LatLonGrid& grid) { return {0, grid.nj, 0, grid.ni}; }

std::expected<double, std::string> parse_bbox_number(std::string_view piece) {
    std::string_view text = trim_ascii_space(piece);
    if (text.empty()) return std::unexpected("cannot parse float from empty string");
    // from_chars does not accept a leading plus, so it is removed here; a minus after it is
    // refused, or "+-5" would read as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return std::unexpected("invalid float literal");
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // inf, infinity and nan read in any case; a number too large for a double is the infinity it
    // overflows to, refused later as not finite.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::unexpected("invalid float literal");
    }
    return value;
}

std::expected<std::array<double, 4>, std::string> parse_bbox(std::string_view text) {
    std::vector<double> numbers;
    std::size_t start = 0;
    // A trailing comma leaves an empty last piece, which is refused as a number and not ignored.
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        auto number = parse_bbox_number(piece);
        if (!number)
            return std::unexpected(fmt::format("bad bbox number {}: {}", quoted_literal(piece), number.error()));
        numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (numbers.size() != 4) return std::unexpected("bbox must be north,west,south,east");
    return std::array<double, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::expected<GridWindow, std::string> bbox_window(const wind::LatLonGrid& grid, double north, double west,
                                                   double south, double east) {
    if (!std::isfinite(north) || !std::isfinite(west) || !std::isfinite(south) || !std::isfinite(east)) {
        return std::unexpected("bbox values must be finite");
    }
    if (south > north) {
        return std::unexpected(
            fmt::format("bbox south {} is above north {}", plain_number(south), plain_number(north)));
    }
    const double la1 = grid.la1;
    // Rows run southwards from la1, so this is the latitude of the last row.
    const double la_n = la1 - (grid.nj - 1.0) * grid.dj;
    if (south > la1 || la_n > north) {
        return std::unexpected(fmt::format("bbox {}..{} is outside the grid {}..{}", plain_number(north),
                                           plain_number(south), plain_number(la1), plain_number(la_n)));
    }
    GridWindow w;
    // Edges are rounded outwards. With la1 = 90 and dj = 0.25, north 50.1 is at 159.6 and south
    // 40.1 at 199.6, giving rows 159 to 200, 42 in all.
    w.row0 = to_index(std::floor((la1 - std::min(north, la1)) / grid.dj));
    const std::uint32_t last_row = std::min(grid.nj - 1, to_index(std::ceil((la1 - std::max(south, la_n)) / grid.dj)));
    w.rows = last_row - w.row0 + 1;
    // The eastward width, so a box may cross the date line: west 350 and east 10 give 20. A full
    // turn gives 0, which is told from a zero-width box by east != west.
    const double span = positive_mod(east - west, 360);
    if (grid_is_global(grid)) {
        // The west edge as a fractional column, counted eastwards from the first.
        const double k = positive_mod(west - grid.lo1, 360) / grid.di;
        if (span >= 359.999999999 || (span == 0 && east != west)) {
            w.col0 = 0;
            w.cols = grid.ni;
        } else {
            // The remainder brings back to column 0 a k that rounding has carried up to ni.
            w.col0 = to_index(std::floor(k)) % grid.ni;
            // The fraction of k counts towards the width: with di = 1, k = 10.5 and span 2,
            // ceil(2.5) + 1 = 4 columns, 10 to 13. col0 + cols may exceed ni, which cut_window
            // wraps.
            w.cols = std::min(grid.ni, to_index(std::ceil(span / grid.di + (k - std::floor(k)))) + 1);
        }
        return w;
    }
    const double lo_n = grid.lo1 + (grid.ni - 1.0) * grid.di;
    double wl = positive_mod(west + 180, 360) - 180;
    // Needed because positive_mod can round up to 360, which would leave the west edge at 180.
    if (wl >= 180) wl -= 360;
    const double start = std::max(wl, grid.lo1);
    const double end = span == 0 && east != west ? lo_n : std::min(start + span, lo_n);
    if (start > end) return std::unexpected("bbox is outside the grid's longitudes");
    w.col0 = to_index(std::floor((start - grid.lo1) / grid.di));
    const std::uint32_t last_col = std::min(grid.ni - 1, to_index(std::ceil((end - grid.lo1) / grid.di)));
    w.cols = last_col - w.col0 + 1;
    return w;
}

std::vector<float> cut_window(const GridWindow& window, const wind::LatLonGrid& grid, std::span<const float> field) {
    std::vector<float> out;
    out.reserve(std::size_t(window.rows) * window.cols);
    const std::size_t ni = grid.ni;
    for (std::uint32_t r = window.row0; r < window.row0 + window.rows; ++r) {
        const float* row = field.data() + r * ni;
        if (std::size_t(window.col0) + window.cols <= ni) {
            out.insert(out.end(), row + window.col0, row + window.col0 + window.cols);
        } else {
            // The window runs past the last column: with ni = 360, col0 = 350 and cols = 20, ten
            // values come from the row's end and ten from its start.
            out.insert(out.end(), row + window.col0, row + ni);
            out.insert(out.end(), row, row + (window.col0 + window.cols - ni));
        }
    }
    return out;
}

std::vector<float> cut_window(const GridWindow& window, const wind::LatLonGrid& grid, std::vector<float>&& field) {
    // The buffer is handed on without a copy only when its length is also exactly the grid's cell
    // count.
    if (window == whole_grid(grid) && field.size() == std::size_t(grid.ni) * grid.nj) return std::move(field);
    return cut_window(window, grid, std::span<const float>(field));
}

}  // namespace mrv::fields
