#pragma once
// Positions on the route search's sphere: unit vectors, great-circle and rhumb-line
// distances, and the Mercator ordinate.
#include <array>

namespace mrv::geometry {

// The sphere of every distance of the route search, in nautical miles.
inline constexpr double kEarthRadiusNm = 3440.065;

// Degrees and radians, to the bit of pi / 180 and 180 / pi in double.
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;
// The same in float, for the float paths of the boat's speeds and the wind's directions.
inline constexpr float kDegToRadF32 = 0.017453292f;
inline constexpr float kRadToDegF32 = 57.29578f;

// One degree of a great circle of the search's sphere, in NM: kEarthRadiusNm * kDegToRad.
inline constexpr double kNmPerDegree = 60.04046073261873;
static_assert(kNmPerDegree == kEarthRadiusNm * kDegToRad);

using Vec3 = std::array<double, 3>;

inline double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

inline Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// (cos lat cos lon, cos lat sin lon, sin lat), from degrees.
Vec3 unit_vector(double lat, double lon);

// ln(tan(pi/4 + lat/2)), in degrees; +-inf at the poles.
double mercator_y(double lat);

// The latitude in degrees of a Mercator ordinate in degrees.
double mercator_lat(double y);

// Great-circle distance in NM, by the haversine formula.
double distance_nm(double lat1, double lon1, double lat2, double lon2);

// A position in degrees.
struct LatLonDeg {
    double lat = 0;
    double lon = 0;
};

struct RhumbLine {
    double bearing = 0.0;  // degrees, [0, 360)
    double distance = 0.0;  // NM
};

// The rhumb line from the first position to the second, the shorter way round in longitude.
RhumbLine rhumb(double lat1, double lon1, double lat2, double lon2);

}  // namespace mrv::geometry
