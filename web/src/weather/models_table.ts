// The models dialog's rows: per model its name and kind, grid, runs, forecast length and steps,
// when its runs come out, its fields and its newest run here.
import { fieldsOf, type Zone } from "../units/formats";
import { delaysOf } from "./runs_table";
import { hourMs, minuteMs, parseCycle, shortName, type ModelInfo } from "./runs";

export const modelNotes: Record<string, string> = {
  gfs: "the game’s model: its boats sail GFS’s wind",
  "ecmwf-ifs": "ECMWF’s free open data, at 0.25°: the model itself runs at 9 km",
  "ecmwf-aifs": "ECMWF’s machine-learning model",
  aigfs: "NOAA’s machine-learning model, built on GraphCast",
  gdps: "published hourly, taken every 3 h here",
  "icon-eu": "the finest grid here, over Europe only",
};

const fieldNames: Record<string, string> = {
  wind: "wind",
  pressure: "pressure",
  clouds: "clouds",
  rain: "rain",
  temp: "air temperature",
  snow: "snow",
};

const pad2 = (n: number): string => String(n).padStart(2, "0");
const hours = (list: number[]): string => list.map(pad2).join(", ");
const duration = (minutes: number): string => `${Math.floor(minutes / 60)} h ${pad2(minutes % 60)}`;
const degreesOf = (m: ModelInfo): number | null => {
  const g = /([\d.]+)°/.exec(m.label);
  return g ? Number(g[1]) : null;
};

export interface ModelRow {
  id: string;
  shown: boolean;
  model: { name: string; kind: string; note: string | null };
  grid: { step: string; area: string };
  runs: string;
  forecast: string;
  out: string;
  fields: string;
  here: string;
}

function stepsText(steps: { every: number; to: number }[]): string {
  if (steps.length === 0) return "its analysis only";
  const to = steps[steps.length - 1].to;
  const days = to / 24;
  const dayText = Number.isInteger(days) ? `${days} days` : `${days.toFixed(1)} days`;
  const parts = steps.map((s, i) => {
    const every = s.every === 1 ? "hourly" : `every ${s.every} h`;
    return i === 0 ? `${every} to ${s.to} h` : `${s.every} h to ${s.to} h`;
  });
  return `${dayText} (${to} h), ${parts.join(", then ")}`;
}

function forecastText(m: ModelInfo): string {
  const runs = m.runs ?? [];
  if (runs.length === 0) return m.newest ? `to ${m.newest.maxLead} h` : "—";
  const groups = new Map<string, number[]>();
  for (const r of runs) {
    const k = stepsText(r.steps ?? []);
    groups.set(k, [...(groups.get(k) ?? []), r.hour]);
  }
  if (groups.size === 1) return [...groups.keys()][0];
  return [...groups.entries()].map(([k, h]) => `${hours(h)} UTC: ${k}`).join("; ");
}

function outText(m: ModelInfo, now: number, zone: Zone): string {
  const cycles = m.cycles && m.cycles.length > 0 ? m.cycles : [0, 6, 12, 18];
  const groups = new Map<string, number[]>();
  for (const h of cycles) {
    const [a, b] = delaysOf(m, h);
    const k = `${duration(a)} to ${duration(b)} after`;
    groups.set(k, [...(groups.get(k) ?? []), h]);
  }
  const delays = groups.size === 1 ? [...groups.keys()][0] : [...groups.entries()].map(([k, h]) => `${hours(h)} UTC: ${k}`).join("; ");
  const clock = (t: number): string => {
    const f = fieldsOf(t, zone);
    return `${pad2(f.hour)}:${pad2(f.minute)}`;
  };
  // The next run to come: the first cycle whose last lead is not out yet.
  const day = Math.floor(now / (24 * hourMs)) * 24 * hourMs;
  const candidates = [-1, 0, 1].flatMap((d) => cycles.map((h) => day + d * 24 * hourMs + h * hourMs)).sort((a, b) => a - b);
  for (const c of candidates) {
    const [a, b] = delaysOf(m, new Date(c).getUTCHours());
    const from = c + a * minuteMs;
    const to = c + b * minuteMs;
    if (to <= now) continue;
    const hour = `${pad2(new Date(c).getUTCHours())}Z`;
    return `${delays}; ${now >= from ? `${hour} coming out, until ${clock(to)}` : `next: ${hour} from ${clock(from)}`}`;
  }
  return delays;
}

export function modelRows(models: ModelInfo[], shown: string, now: number, zone: Zone): ModelRow[] {
  return models.map((m) => {
    const step = degreesOf(m);
    const region = /\(([^)]+)\)/.exec(m.label)?.[1];
    const c = m.coverage;
    const area = c ? `${region ?? "regional"}: ${c.south} to ${c.north}, ${c.west} to ${c.east}` : "global";
    const taken = m.cycles ?? [];
    const notTaken = (m.publishedCycles ?? []).filter((h) => !taken.includes(h));
    const runs = [
      `${taken.length} a day`,
      `${hours(taken)} UTC`,
      ...(notTaken.length > 0 ? [`its ${hours(notTaken)} UTC runs, shorter, are not taken`] : []),
    ].join(", ");
    const newest = m.newest ? `${pad2(new Date(parseCycle(m.newest.cycle)).getUTCHours())}Z, to ${m.newest.maxLead}\u00a0h` : "none yet";
    return {
      id: m.id,
      shown: m.id === shown,
      model: {
        name: shortName(m.id, models).replace(/\s*\([^)]*\)/, ""),
        kind: `${m.provider ?? ""}${m.ai === true ? " · AI" : m.ai === false ? " · physics" : ""}`,
        note: modelNotes[m.id] ?? null,
      },
      grid: { step: step !== null ? `${step}° · ${Math.round(step * 111.2)} km` : (m.product ?? ""), area },
      runs,
      forecast: forecastText(m),
      out: outText(m, now, zone),
      fields: (m.fields ?? []).map((f) => fieldNames[f] ?? f).join(", "),
      here: `${newest}; ${m.fetched ? "downloaded as it comes out" : "not downloaded"}`,
    };
  });
}
