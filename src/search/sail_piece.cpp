/*
 * Resolves the order first, since its wind angle picks the sail and speed; these give the
 * distance, which then places the boat along the order's heading before the result is put
 * together.
 */
#include "search/sail_piece.hpp"

#include "search/internal/sail_piece_parts.hpp"

namespace mrv::search {

StepResult sail_piece(const BoatSetup& setup, const StepContext& context, OrderKind kind, double value,
                      std::uint8_t mode, double dt) {
    const PieceOrder o = piece_order(piece_wind(context), kind, value);
    const PieceSail s = piece_sail(setup, context.tws, context.state, o.twa, mode);
    const PieceMove m = piece_move(context, s.bits, s.speed, dt);
    const PiecePlace p = piece_place(context, m.distance, o.sin_h, o.cos_h);
    return piece_result(context, o, s, m, p, dt);
}

}  // namespace mrv::search
