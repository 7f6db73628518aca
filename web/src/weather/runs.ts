// The runs answer as the page reads it, the shown run of a model, the polling cadence, and the
// models' short names.

export interface LoadedRun {
  cycle: string;
  leads: number[];
  model: string;
  fields?: Record<string, number>;
  onDemand?: string[];
  hasMsl?: boolean;
}

export interface AvailableRun {
  cycle: string;
  received?: number;
  leads?: number;
  maxLead?: number;
}

export interface FetchStatus {
  enabled?: boolean;
  cycle?: string | null;
  leads?: number;
  expected?: number;
  complete?: boolean;
  publishing?: boolean;
}

export interface ModelRunHour {
  hour: number;
  delayMinutes?: [number, number];
  leads?: number;
  steps?: { every: number; to: number }[];
}

export interface Coverage {
  north: number;
  west: number;
  south: number;
  east: number;
}

export interface ModelInfo {
  id: string;
  label: string;
  product?: string;
  provider?: string;
  ai?: boolean;
  coverage?: Coverage | null;
  cycles?: number[];
  publishedCycles?: number[];
  runs?: ModelRunHour[];
  delayMinutes?: [number, number];
  fields?: string[];
  newest?: { cycle: string; maxLead: number } | null;
  fetched?: boolean;
  attribution?: string;
}

export interface RunsAnswer {
  now?: string;
  model?: string;
  loaded: LoadedRun[];
  available?: AvailableRun[];
  fetch?: FetchStatus | null;
  models?: ModelInfo[];
  expectedLeads?: number;
  gameActiveCycle?: string | null;
  gameDelayHours?: number;
  gameBlendHours?: number;
  gameWind?: { cycle?: string; lastWindUpdate?: string } | null;
}

// A run the page shows: its cycle as UTC milliseconds and its leads.
export interface Run {
  model: string;
  cycle: number;
  cycleText: string;
  leads: number[];
  fields: Record<string, number>;
  onDemand: string[];
  hasMsl: boolean;
}

export const hourMs = 3_600_000;
export const minuteMs = 60_000;
export const showableLeadH = 48;

export function parseCycle(text: string): number {
  const compact = /^(\d{4})(\d{2})(\d{2})(\d{2})$/.exec(text);
  if (compact) return Date.UTC(Number(compact[1]), Number(compact[2]) - 1, Number(compact[3]), Number(compact[4]));
  return Date.parse(text);
}

export function runOf(r: LoadedRun, model: string): Run {
  return {
    model: r.model ?? model,
    cycle: parseCycle(r.cycle),
    cycleText: r.cycle,
    leads: r.leads,
    fields: r.fields ?? {},
    onDemand: r.onDemand ?? [],
    hasMsl: r.hasMsl === true,
  };
}

export const lastLead = (run: Run): number => run.leads[run.leads.length - 1] ?? 0;
export const runEnd = (run: Run): number => run.cycle + lastLead(run) * hourMs;

// The newest loaded run whose last lead is 48 h or more, else the newest of all.
export function shownRun(answer: RunsAnswer | null, model: string): Run | null {
  const loaded = answer?.loaded ?? [];
  if (loaded.length === 0) return null;
  const runs = loaded.map((r) => runOf(r, model)).sort((a, b) => a.cycle - b.cycle);
  const long = runs.filter((r) => lastLead(r) >= showableLeadH);
  return (long.length > 0 ? long : runs)[(long.length > 0 ? long : runs).length - 1];
}

export const pollMs = { empty: 5_000, publishing: 60_000, calm: 300_000, failed: 300_000 };

export function nextPollMs(answer: RunsAnswer): number {
  if (answer.loaded.length === 0) return pollMs.empty;
  if (answer.fetch?.publishing) return pollMs.publishing;
  return pollMs.calm;
}

// The label without its grid step: "GFS 0.25°" gives "GFS", "ICON-EU 0.0625° (Europe)" "ICON-EU (Europe)".
export function shortName(id: string, models: ModelInfo[] | undefined): string {
  const m = models?.find((x) => x.id === id);
  if (!m) return id === "gfs" ? "GFS" : id;
  return m.label.replace(/\s[\d.]+°/, "").trim();
}

// The last word before the grid step ("GFS", "IFS"), or the id in capitals.
export function abbreviation(id: string, models: ModelInfo[] | undefined): string {
  const m = models?.find((x) => x.id === id);
  const before = m ? /(\S+)\s[\d.]+°/.exec(m.label) : null;
  if (!before) return id.toUpperCase();
  const words = before[1].split(/\s+/);
  return words[words.length - 1];
}

// The model to show once the models are known: one without a newest run falls back to gfs.
export function usableModel(model: string, models: ModelInfo[] | undefined): string {
  if (!models || model === "gfs") return model;
  const m = models.find((x) => x.id === model);
  return m?.newest ? model : "gfs";
}

export function usableCompare(cmp: string | null, model: string, models: ModelInfo[] | undefined): string | null {
  if (!cmp || cmp === model) return null;
  if (!models) return cmp;
  return models.find((x) => x.id === cmp)?.newest ? cmp : null;
}

// The key m: the next model with a newest run (or the current one), in list order, wrapping.
export function nextModel(model: string, models: ModelInfo[] | undefined): string {
  if (!models || models.length === 0) return model;
  const usable = models.filter((m) => m.newest || m.id === model);
  const at = usable.findIndex((m) => m.id === model);
  return usable[(at + 1) % usable.length]?.id ?? model;
}

// The credits: the shown and compared models' attributions, duplicates removed.
export function credits(ids: (string | null)[], models: ModelInfo[] | undefined): string {
  const texts = ids.flatMap((id) => {
    const a = id ? models?.find((m) => m.id === id)?.attribution : undefined;
    return a ? [a] : [];
  });
  return [...new Set(texts)].join(" · ");
}
