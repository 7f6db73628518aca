// What the readout shows of the game: the wind the game itself gave its boat when the boat is at
// the read point, how far ours is from it, and the mark of a read that runs ahead of the game.
import type { GameBoat } from "../game/link";
import { distanceNm } from "../route/geo";
import { hourMs, minuteMs, parseCycle } from "../weather/runs";
import type { WindAnswer } from "./read";

export interface GameWind {
  speedKt: number;
  direction: number;
  // The game's calculation time.
  at: number;
}

// The game's own report counts only near the point and near the page's time.
export const gameNearNm = 0.5;
export const gameNearMs = 30 * minuteMs;

export function gameWindAt(boat: GameBoat | null, lat: number, lon: number, time: number): GameWind | null {
  if (!boat || boat.tws === undefined || boat.twa === undefined || boat.heading === undefined) return null;
  const at = Date.parse(boat.calcTime);
  if (!Number.isFinite(at) || Math.abs(at - time) > gameNearMs) return null;
  if (!(distanceNm(lat, lon, boat.lat, boat.lon) <= gameNearNm)) return null;
  return { speedKt: boat.tws, direction: (((boat.heading + boat.twa + 360) % 360) + 360) % 360, at };
}

// Ours minus the game's: the speed signed, the direction brought into −180..180.
export function windDifference(ours: { speedKt: number; direction: number }, game: { speedKt: number; direction: number }) {
  const d = ((((ours.direction - game.direction) % 360) + 540) % 360) - 180;
  return { speed: ours.speedKt - game.speedKt, direction: d };
}

export const signed = (v: number, digits: number): string => {
  const text = v.toFixed(digits);
  // -0.0 reads as no difference, not a negative one.
  return Number(text) === 0 ? (0).toFixed(digits) : v > 0 ? `+${text}` : text;
};

export interface RunAhead {
  // The run the read was made on, newer than the game's.
  cycle: number;
  // The run blended from while the read blends two runs.
  from: number | null;
  share: number | null;
  game: number;
  start: number;
  end: number;
}

// The game's wind read on a run newer than the one the game sails now: the boat will sail it at
// this hour, while the game's own map still shows the older one until it blends the newer in.
export function runAhead(answer: WindAnswer | null, game: { active: number | null; delayH: number; blendH: number }): RunAhead | null {
  if (answer?.run?.wind !== "game" || game.active === null) return null;
  const blend = answer.blend ?? null;
  const cycle = parseCycle(blend ? blend.to : answer.cycle);
  if (!Number.isFinite(cycle) || cycle <= game.active) return null;
  const start = cycle + game.delayH * hourMs;
  return {
    cycle,
    from: blend ? parseCycle(blend.from) : null,
    share: blend ? blend.share : null,
    game: game.active,
    start,
    end: start + game.blendH * hourMs,
  };
}
