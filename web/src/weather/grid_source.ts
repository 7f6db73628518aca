// A grid source: the grids of one variable of the shown (or compared) run that the weather layers
// draw, fetched around the page's time with a look-ahead, decoded off the main thread's pixel work,
// uploaded once each, and dropped least recently used.
import { cycleKey } from "../units/formats";
import { parseCycle, type Run } from "./runs";
import { bracketAt, lookAhead, parseFrameName, type Bracket, type Frame, type GridRef } from "./time";
import { readHeader, readValues, halfGrid, type GridHeader, type ValuesAnswer } from "./grid_answer";

export type GridFormat = "png" | "i16";
export type GridVariable = "wind" | "clouds" | "rain" | "temp" | "wind-diff" | "pressure";

// A decoded answer before it reaches the graphics card.
export type Decoded = { header: GridHeader; image: ImageBitmap | null; values: Float32Array | null };

// What the graphics side does with decoded answers: a fake in the tests.
export interface Uploader<T> {
  upload(d: Decoded): T;
  remove(t: T): void;
}

export interface GridTexture<T> {
  texture: T;
  header: GridHeader;
}

export interface DrawFrame<T> {
  a: GridTexture<T>;
  b: GridTexture<T>;
  mix: number;
}

export type Fetcher = (url: string, init: { signal: AbortSignal }) => Promise<Response>;
export type ImageDecoder = (blob: Blob) => Promise<ImageBitmap>;

export const maxTextures = 16;
export const maxHalfGrids = 8;
export const maxInFlight = 2;
export const debounceMs = 150;

const decodeImage: ImageDecoder = (blob) => createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });

interface Held<T> {
  texture: T;
  header: GridHeader;
  used: number;
}

export class GridSource<T = unknown> {
  enabled: boolean;
  onChange: (() => void) | null = null;
  onError: ((message: string) => void) | null = null;
  onRequest: ((url: string) => void) | null = null;
  // A texture reached the graphics card: the time since its request, for the page's figures.
  onUploaded: ((url: string, ms: number) => void) | null = null;
  private readonly asked = new Map<string, { url: string; at: number }>();
  private run: Run | null = null;
  private frames: Frame[] | null = null;
  private time = 0;
  private ahead = 1;
  private cmp: { model: string; cycle: string } | null = null;
  private readonly textures = new Map<string, Held<T>>();
  private readonly decoded = new Map<string, Decoded>();
  private readonly halves = new Map<string, { grid: ValuesAnswer; used: number }>();
  private readonly inFlight = new Map<string, AbortController>();
  private queue: GridRef[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastKey = "";
  private uses = 0;
  private generation = 0;
  private uploader: Uploader<T> | null = null;

  constructor(
    private variable: GridVariable,
    readonly format: GridFormat,
    enabled: boolean,
    private readonly fetcher: Fetcher = (u, i) => fetch(u, i),
    private readonly decode: ImageDecoder = decodeImage,
  ) {
    this.enabled = enabled;
  }

  get variableName(): GridVariable {
    return this.variable;
  }

  setVariable(variable: GridVariable, cmp: { model: string; cycle: string } | null = null): void {
    const same = variable === this.variable && cmp?.model === this.cmp?.model && cmp?.cycle === this.cmp?.cycle;
    if (same) return;
    this.variable = variable;
    this.cmp = cmp;
    this.clear();
    this.refresh(true);
  }

  setEnabled(on: boolean): void {
    if (on === this.enabled) return;
    this.enabled = on;
    if (!on) {
      this.abortAll();
      this.queue = [];
      this.lastKey = "";
    } else this.refresh(true);
  }

  attach(uploader: Uploader<T>): void {
    this.uploader = uploader;
  }

  // Uploads what was decoded meanwhile: called where the graphics context may be used.
  uploadPending(): void {
    const up = this.uploader;
    if (!up) return;
    for (const [key, d] of this.decoded) {
      this.textures.set(key, { texture: up.upload(d), header: d.header, used: ++this.uses });
      const asked = this.asked.get(key);
      if (asked) this.onUploaded?.(asked.url, performance.now() - asked.at);
      this.asked.delete(key);
      d.image?.close?.();
    }
    this.decoded.clear();
    this.evict();
  }

  setRun(run: Run | null): void {
    const old = this.run;
    if (old === run || (old && run && old.model === run.model && old.cycle === run.cycle && old.leads.length === run.leads.length)) return;
    this.run = run;
    const same = old !== null && run !== null && old.model === run.model && (old.cycle === run.cycle || this.frames !== null);
    if (!same) this.clear();
    this.refresh(true);
  }

  setFrames(frames: Frame[] | null): void {
    if (frames === this.frames || (!this.frames && (!frames || frames.length === 0))) return;
    this.frames = frames && frames.length > 0 ? frames : null;
    this.refresh(true);
  }

  setTime(t: number): void {
    this.time = t;
    this.refresh(false);
  }

  setLookAhead(n: number): void {
    if (n === this.ahead) return;
    this.ahead = n;
    this.refresh(true);
  }

  bracket(): Bracket | null {
    return bracketAt(this.time, this.run, this.frames);
  }

  private key(ref: GridRef): string {
    return `${this.run?.model ?? ""}|${ref.cycle}|${ref.lead}`;
  }

  private present(ref: GridRef): boolean {
    const k = this.key(ref);
    return this.textures.has(k) || this.decoded.has(k);
  }

  status(): "idle" | "ready" | "loading" {
    const b = this.bracket();
    if (!b || !this.run) return "idle";
    return this.textures.has(this.key(b.a)) && (!b.b || this.textures.has(this.key(b.b))) ? "ready" : "loading";
  }

  // Both bracket textures with the mix, or the one present with mix 0, or none.
  frame(): DrawFrame<T> | null {
    const b = this.bracket();
    if (!b || !this.enabled) return null;
    const a = this.touch(b.a);
    const second = b.b ? this.touch(b.b) : null;
    if (a && second) return { a, b: second, mix: b.mix };
    if (a) return { a, b: a, mix: 0 };
    if (second) return { a: second, b: second, mix: 0 };
    return null;
  }

  // The value grids at half resolution of the bracket, for contour work.
  valuePair(): { a: ValuesAnswer; b: ValuesAnswer | null; mix: number } | null {
    const b = this.bracket();
    if (!b) return null;
    const get = (ref: GridRef): ValuesAnswer | null => {
      const h = this.halves.get(this.key(ref));
      if (!h) return null;
      h.used = ++this.uses;
      return h.grid;
    };
    const a = get(b.a);
    return a ? { a, b: b.b ? get(b.b) : null, mix: b.mix } : null;
  }

  private touch(ref: GridRef): GridTexture<T> | null {
    const held = this.textures.get(this.key(ref));
    if (!held) return null;
    held.used = ++this.uses;
    return { texture: held.texture, header: held.header };
  }

  textureCount(): number {
    return this.textures.size + this.decoded.size;
  }

  private needed(): GridRef[] {
    const b = this.bracket();
    if (!b) return [];
    return [b.a, ...(b.b ? [b.b] : []), ...lookAhead(b, this.ahead, this.run, this.frames)];
  }

  private refresh(force: boolean): void {
    if (!this.enabled || !this.run) return;
    const b = this.bracket();
    if (!b) return;
    const key = `${this.key(b.a)}/${b.b ? this.key(b.b) : ""}`;
    if (!force && key === this.lastKey) return;
    this.lastKey = key;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    const ready = this.present(b.a) && (!b.b || this.present(b.b));
    if (ready || force) this.request();
    else this.timer = setTimeout(() => this.request(), debounceMs);
  }

  private request(): void {
    this.timer = null;
    const needed = this.needed();
    const keys = new Set(needed.map((r) => this.key(r)));
    for (const [k, abort] of this.inFlight) {
      if (!keys.has(k)) {
        abort.abort();
        this.inFlight.delete(k);
      }
    }
    this.queue = needed.filter((r) => !this.present(r) && !this.inFlight.has(this.key(r)));
    this.pump();
  }

  private pump(): void {
    while (this.inFlight.size < maxInFlight && this.queue.length > 0) {
      const ref = this.queue.shift() as GridRef;
      this.start(ref);
    }
  }

  url(ref: GridRef): string {
    const run = this.run as Run;
    const { cycle, blend } = parseFrameName(ref.cycle);
    const q = new URLSearchParams();
    q.set("cycle", cycleKey(parseCycle(cycle)));
    q.set("lead", String(ref.lead));
    q.set("format", this.format);
    if (run.model !== "gfs") q.set("model", run.model);
    if (this.variable !== "wind") q.set("var", this.variable);
    if (this.variable === "wind-diff" && this.cmp) q.set("cmp", this.cmp.model);
    if (blend) {
      q.set("blend_cycle", cycleKey(parseCycle(blend.cycle)));
      q.set("blend_lead", String(blend.lead));
      q.set("blend_share", String(blend.weight));
    }
    return `/api/grid?${q.toString()}`;
  }

  private start(ref: GridRef): void {
    const key = this.key(ref);
    const abort = new AbortController();
    this.inFlight.set(key, abort);
    const generation = this.generation;
    const url = this.url(ref);
    this.onRequest?.(url);
    this.asked.set(key, { url, at: performance.now() });
    const variable = this.variable;
    this.fetcher(url, { signal: abort.signal })
      .then(async (response) => {
        if (!response.ok) throw new Error(await this.failure(ref, response));
        if (this.format === "i16") {
          const grid = readValues(await response.arrayBuffer(), variable);
          return { decoded: { header: grid.header, image: null, values: grid.values }, grid };
        }
        const header = readHeader(response.headers.get("x-mrv-grid"));
        const image = await this.decode(await response.blob());
        return { decoded: { header, image, values: null }, grid: null };
      })
      .then(({ decoded, grid }) => {
        if (generation !== this.generation) {
          decoded.image?.close?.();
          return;
        }
        this.decoded.set(key, decoded);
        if (grid) this.keepHalf(key, grid);
        this.onChange?.();
      })
      .catch((e: unknown) => {
        if (abort.signal.aborted || generation !== this.generation) return;
        this.onError?.(e instanceof Error ? e.message : String(e));
      })
      .finally(() => {
        if (this.inFlight.get(key) === abort) this.inFlight.delete(key);
        if (generation === this.generation) this.pump();
      });
  }

  private async failure(ref: GridRef, response: Response): Promise<string> {
    let status = `${response.status}`;
    try {
      const body = (await response.json()) as { error?: string };
      if (body.error) status = body.error;
    } catch {
      // Not JSON: the status stands.
    }
    const run = this.run as Run;
    const cycle = cycleKey(parseCycle(parseFrameName(ref.cycle).cycle));
    const of = run.model === "gfs" ? "" : ` of ${run.model}`;
    return `grid ${this.variable} ${cycle} +${ref.lead} h${of}: ${status}`;
  }

  private keepHalf(key: string, grid: ValuesAnswer): void {
    this.halves.set(key, { grid: halfGrid(grid), used: ++this.uses });
    while (this.halves.size > maxHalfGrids) {
      const oldest = [...this.halves.entries()].sort((x, y) => x[1].used - y[1].used)[0];
      this.halves.delete(oldest[0]);
    }
  }

  private evict(): void {
    if (this.textures.size <= maxTextures) return;
    const keep = new Set(this.needed().map((r) => this.key(r)));
    const old = [...this.textures.entries()].filter(([k]) => !keep.has(k)).sort((x, y) => x[1].used - y[1].used);
    for (const [k, held] of old) {
      if (this.textures.size <= maxTextures) break;
      this.uploader?.remove(held.texture);
      this.textures.delete(k);
    }
  }

  private abortAll(): void {
    for (const abort of this.inFlight.values()) abort.abort();
    this.inFlight.clear();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  // Everything held goes: a new model, cycle or variable.
  clear(): void {
    this.generation++;
    this.abortAll();
    this.queue = [];
    this.lastKey = "";
    for (const held of this.textures.values()) this.uploader?.remove(held.texture);
    this.textures.clear();
    for (const d of this.decoded.values()) d.image?.close?.();
    this.decoded.clear();
    this.halves.clear();
    this.onChange?.();
  }

  dispose(): void {
    this.clear();
    this.onChange = null;
    this.onError = null;
  }
}
