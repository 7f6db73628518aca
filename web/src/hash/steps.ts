// A route's time steps as tiers [until hours or null, step minutes], and their text: a preset's key
// or the tiers joined by commas (10m@6h,20m@24h,1h).
export type Tier = [number | null, number];

export const stepMinutes = [1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60, 120, 180, 240, 360, 480, 720];

export const stepPresets: Record<string, Tier[]> = {
  progressive: [
    [6, 10],
    [24, 20],
    [null, 60],
  ],
  "5m": [[null, 5]],
  "10m": [[null, 10]],
  "20m": [[null, 20]],
  fine: [
    [2, 2],
    [12, 10],
    [24, 15],
    [null, 30],
  ],
};

export function tiersProblem(tiers: Tier[]): string | null {
  if (tiers.length < 1 || tiers.length > 8) return "1 to 8 tiers";
  let previous = 0;
  for (let i = 0; i < tiers.length; i++) {
    const [until, step] = tiers[i];
    if (!stepMinutes.includes(step)) return `${step} minutes is not a step`;
    const last = i === tiers.length - 1;
    if ((until === null) !== last) return "only the last tier holds to the end";
    if (until !== null) {
      if (!Number.isFinite(until) || until <= previous) return `each tier ends after the one before (${until} h)`;
      previous = until;
    }
  }
  return null;
}

function readAmount(text: string, bare: "m" | "h"): number | null {
  const m = /^\s*(\d+(?:\.\d+)?)\s*([mh]?)\s*$/i.exec(text);
  if (!m) return null;
  const n = Number(m[1]);
  const unit = (m[2] || bare).toLowerCase();
  return unit === "h" ? n * 60 : n;
}

// The tiers of a steps text, or null when it does not read or is not valid.
export function parseSteps(text: string): Tier[] | null {
  if (Object.hasOwn(stepPresets, text)) return stepPresets[text];
  const tiers: Tier[] = [];
  for (const tier of text.split(",")) {
    const halves = tier.split("@");
    if (halves.length > 2) return null;
    const step = readAmount(halves[0], "m");
    if (step === null) return null;
    if (halves.length === 2) {
      const untilMinutes = readAmount(halves[1], "h");
      if (untilMinutes === null) return null;
      tiers.push([untilMinutes / 60, step]);
    } else tiers.push([null, step]);
  }
  return tiersProblem(tiers) === null ? tiers : null;
}

const sameTiers = (a: Tier[], b: Tier[]): boolean => a.length === b.length && a.every((t, i) => t[0] === b[i][0] && t[1] === b[i][1]);

export function stepsText(tiers: Tier[]): string {
  for (const [name, preset] of Object.entries(stepPresets)) if (sameTiers(tiers, preset)) return name;
  const step = (m: number): string => (m >= 60 && m % 60 === 0 ? `${m / 60}h` : `${m}m`);
  const until = (h: number): string => (Number.isInteger(h) ? `${h}h` : `${Math.round(h * 60)}m`);
  return tiers.map(([u, s]) => (u === null ? step(s) : `${step(s)}@${until(u)}`)).join(",");
}

// A steps text put in its written form (a preset's key when the tiers are a preset's).
export function normalSteps(text: string): string | null {
  const tiers = parseSteps(text);
  return tiers ? stepsText(tiers) : null;
}
