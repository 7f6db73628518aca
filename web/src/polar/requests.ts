// The polar and speed table requests: only the options that change the polar are sent.
import { normalOptions } from "../router/boat";

const polarLetters = "lhrfp";

// The letters l, h, r, f and p of a boat's options, in their order.
export const polarOptions = (opt: string): string => [...polarLetters].filter((c) => opt.includes(c)).join("");

// With every sail: the options with light, heavy and reach added.
export const allSailsOptions = (opt: string): string => normalOptions(polarOptions(opt) + "lhr") ?? polarOptions(opt);

export const polarPath = (boat: string, options: string, tws: number): string =>
  `/api/boats/${encodeURIComponent(boat)}/polar?tws=${(Math.round(tws * 10) / 10).toFixed(1)}&options=${options}`;

export const tableStep = { twaStep: 5, twsStep: 1, twsMax: 40 } as const;

export const tablePath = (boat: string, options: string): string =>
  `/api/boats/${encodeURIComponent(boat)}/table?options=${options}&twaStep=${tableStep.twaStep}&twsStep=${tableStep.twsStep}&twsMax=${tableStep.twsMax}`;

// The paths one chart needs: the boat's own polar, and in the "all" mode the one with every sail
// when that differs.
export function polarPaths(boat: string, opt: string, tws: number, all: boolean): string[] {
  const own = polarPath(boat, polarOptions(opt), tws);
  if (!all) return [own];
  const every = polarPath(boat, allSailsOptions(opt), tws);
  return every === own ? [own] : [own, every];
}
