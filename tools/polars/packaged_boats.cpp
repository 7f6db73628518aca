/*
 * Supplies one shared, constant list of boat recipes, built on first use. Each row passes through
 * a helper that fills the fields common to all boats; a second pass then picks out a few boats by
 * id and sets fields the helper leaves alone. Callers get a reference to the finished list, so
 * both passes are over before anything can read it.
 */
#include "plausible_polar.hpp"

namespace mrv::polars {

using boat::Sail;

namespace {

// The first four arguments are all strings, and the two counts and the two pairs also share types,
// so swapped arguments still compile: keep to the order given above the table. Fields not assigned
// here keep the defaults of BoatRecipe.
BoatRecipe recipe(std::string id, std::string name, std::string class_name, std::string hull, std::uint32_t polar_id,
                  std::string captured, double max_speed, int twa_points, int tws_points,
                  std::pair<double, double> tack_seconds, std::pair<double, double> sail_seconds) {
    BoatRecipe s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.class_name = std::move(class_name);
    s.hull = std::move(hull);
    s.polar_id = polar_id;
    s.captured = std::move(captured);
    s.max_speed = max_speed;
    s.twa_points = twa_points;
    s.tws_points = tws_points;
    s.tack_seconds = tack_seconds;
    s.sail_seconds = sail_seconds;
    return s;
}

}  // namespace

const std::vector<BoatRecipe>& packaged_boats() {
    // A local static is initialised once, even when several threads make the first call together,
    // and lives until the program ends, so the returned reference stays valid.
    static const std::vector<BoatRecipe> boats = [] {
        // Ids and polar ids are unique in this table, but class names are not: two boats have the
        // class "Ultim". Look boats up by id.
        std::vector<BoatRecipe> b = {
            // id, name, class, hull, polar id, captured, max speed, twa x tws points,
            // tack and gybe seconds, sail change seconds
            recipe("caravelle", "Caravelle", "Caravelle", "mono", 13, "2024-07-02", 7.78, 16, 13, {600, 900},
                   {900, 1200}),
            recipe("class40", "Class 40", "Class 40", "mono", 3, "2024-07-02", 18.59, 31, 16, {180, 300}, {240, 360}),
            recipe("cruiser_racer", "Cruiser Racer", "Cruiser Racer", "mono", 20, "2024-07-02", 10.68, 19, 14,
                   {120, 180}, {300, 480}),
            recipe("figaro3", "Figaro 3", "Figaro 3", "mono", 2, "2024-07-02", 16.33, 19, 11, {120, 240}, {180, 300}),
            recipe("imoca", "IMOCA 60", "IMOCA 60", "mono", 4, "2026-04-29", 27.01, 24, 26, {300, 660}, {420, 600}),
            recipe("mini650", "Mini 6.50", "Mini 6.50", "mono", 5, "2024-07-02", 13.54, 26, 16, {120, 180}, {180, 420}),
            recipe("mod70", "Mod70", "Mod70", "multi", 19, "2024-07-02", 32.72, 18, 13, {180, 300}, {300, 360}),
            recipe("ocean_fifty", "Ocean Fifty", "Ocean Fifty", "multi", 11, "2024-07-02", 28.6, 30, 21, {240, 360},
                   {300, 420}),
            recipe("offshore_racer", "Offshore Racer", "Offshore Racer", "mono", 18, "2026-01-09", 16.78, 22, 16,
                   {120, 180}, {180, 300}),
            recipe("olympus", "Olympus (Happy)", "Olympus", "multi", 10, "2024-07-02", 12.88, 31, 15, {180, 240},
                   {240, 420}),
            recipe("super_maxi_100", "Super Maxi 100", "Super Maxi 100", "mono", 14, "2024-07-02", 24.96, 20, 14,
                   {240, 360}, {420, 600}),
            recipe("tara", "Tara", "Tara", "mono", 16, "2024-07-02", 12, 25, 13, {300, 660}, {480, 840}),
            recipe("ultim_crew", "Ultim (Crew)", "Ultim crew", "multi", 9, "2024-01-30", 41, 30, 21, {360, 480},
                   {300, 600}),
            recipe("ultim_solo", "Ultim (Solo)", "Ultim", "multi", 6, "2024-07-02", 37.27, 30, 21, {480, 660},
                   {900, 1020}),
            recipe("ultim_bp_xi", "Ultim BP XI", "Ultim", "multi", 21, "2024-07-02", 43.6, 29, 18, {180, 300},
                   {300, 480}),
            recipe("volvo65", "Volvo 65", "Volvo 65", "mono", 7, "2024-07-02", 25.56, 47, 32, {180, 300}, {240, 360}),
        };
        // Runs over references, so the changes land in the list itself. Ids are matched as plain
        // text: one renamed in the table has to be renamed here too, or its boat silently loses
        // these values.
        for (BoatRecipe& s : b) {
            if (s.id == "caravelle") {
                // Explicit axes in ascending order. Their lengths, 16 and 13, equal the counts in
                // this boat's row of the table; adding or removing a value means changing the
                // count there as well.
                s.twa = {0, 50, 60, 65, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
                s.tws = {0, 6, 10, 14, 18, 20, 24, 30, 35, 40, 55, 56, 70};
            } else if (s.id == "imoca") {
                s.foil_gain = 1.084;
                s.foil_twa = {70, 140};
            } else if (s.id == "volvo65") {
                // Entries are keyed by sail, so one boat can have several, as here, while the
                // boats below have one each.
                s.backwards = {{Sail::Spi, -0.38}, {Sail::Code0, -0.12}};
            } else if (s.id == "figaro3") {
                s.backwards = {{Sail::Spi, -0.21}};
            } else if (s.id == "mini650") {
                s.backwards = {{Sail::Spi, -0.15}};
            } else if (s.id == "olympus") {
                s.backwards = {{Sail::Spi, -0.09}};
            }
        }
        return b;
    }();
    return boats;
}

}  // namespace mrv::polars
