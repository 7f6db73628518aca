// Sail changes the player makes by hand: a route computed with autosail while the followed game
// boat sails without it leaves every sail change of the route to the player.
import type { RoutePoint } from "../route/answer";
import { onAutosail } from "./follow";
import type { GameBoat } from "./link";

// Whether the route's sail changes are the player's: its options hold autosail, the game's boat not.
export const byHand = (options: string | undefined, followed: GameBoat | null): boolean =>
  followed !== null && (options ?? "").includes("a") && !onAutosail(followed);

// How many sail changes the player makes by hand on the route (0 when the game makes them).
export function handChanges(route: { options: string; points: RoutePoint[] }, followed: GameBoat | null): number {
  if (!byHand(route.options, followed)) return 0;
  return route.points.filter((p) => p.maneuvers?.includes("sailChange")).length;
}
