#pragma once
// A piecewise-linear function of one number, constant beyond its ends: the game rules' factors
// by stamina, by wind speed and by boat weight.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace mrv::boat {

using TablePoint = std::pair<double, double>;  // (x, y)

// The JSON form of a table: number texts as keys, ordered by key text (byte order).
using NumberKeyedObject = std::map<std::string, double, std::less<>>;

// Boat coefficients by polar id.
using PolarIdCoefficients = std::map<std::uint32_t, double>;

class PointTable {
public:
    // At least one point, all finite, x strictly increasing.
    [[nodiscard]] std::span<const TablePoint> points() const { return points_; }

    friend bool operator==(const PointTable&, const PointTable&) = default;

private:
    explicit PointTable(std::vector<TablePoint> points) : points_(std::move(points)) {}
    friend Result<PointTable> point_table(std::vector<TablePoint> points);

    std::vector<TablePoint> points_;
};

// Sorts the points by x; refuses no points, a non-finite number and a repeated x.
Result<PointTable> point_table(std::vector<TablePoint> points);

// The keys read as decimal numbers, in key-text order.
Result<std::vector<TablePoint>> table_keys(const NumberKeyedObject& object);

// The keys read as polar ids; of keys naming one id, the one whose text sorts last wins.
Result<PolarIdCoefficients> table_keys_polar_id(const NumberKeyedObject& object);

// table_keys, then point_table.
Result<PointTable> point_table_from_object(const NumberKeyedObject& object);

// Linear between points, the end values beyond them; never extrapolates.
double value_at(const PointTable& table, double x);

}  // namespace mrv::boat
