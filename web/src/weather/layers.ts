// The weather on the map: the grid sources (wind, field, rain, pressure) and the three overlay
// layers that draw them, kept in step with the shown run, the frames, the time and the fields.
import type { Map as MapLibreMap } from "maplibre-gl";
import type { LandMask } from "../map/mask";
import { FramePacer } from "../map/pacer";
import type { FieldKind } from "./fields";
import { GridSource, type GridVariable } from "./grid_source";
import { glUploader, OverlayLayer, type OverlayDraw } from "./overlay_layer";
import { isobarLayer } from "./isobar_layer";
import { labelArea, labelFeatures, mixedGrid } from "./isobar_labels";
import type { LevelLine } from "./isobar_trace";
import type { TraceRequest } from "./isobar.worker";
import { landRaster, onLand, type LandRaster } from "./land_raster";
import type { Units } from "../units/units";
import { countryRanks, fontStack } from "../map/style";
import { palette } from "../map/palette";
import { ParticleLayer, type ParticleOptions } from "./particle_layer";
import { GlyphLayer, type GlyphMode } from "./glyph_layer";
import { coverageLines } from "./coverage";
import { getJson } from "../api/http";
import { CentreAnswers, centreFeatures, keptCentres, leadPosition, matchCentres, type Centre } from "./centres";
import { gridBox } from "./particle_layer";
import type { Coverage, Run } from "./runs";
import type { OverlayKind } from "./scales";
import type { Frame } from "./time";

export const overlayLayerIds = ["wind-overlay", "field-overlay", "rain-overlay"] as const;

export interface WeatherState {
  run: Run | null;
  compared: Run | null;
  frames: Frame[] | null;
  time: number;
  lookAhead: number;
  shown: FieldKind[];
  isobars: boolean;
}

const fieldVariable = (kind: FieldKind): GridVariable | null =>
  kind === "clouds" || kind === "rain" || kind === "temp" ? kind : kind === "diff" ? "wind-diff" : null;

export class WeatherLayers {
  readonly wind = new GridSource<WebGLTexture>("wind", "png", true);
  readonly field = new GridSource<WebGLTexture>("clouds", "png", false);
  readonly rain = new GridSource<WebGLTexture>("rain", "png", false);
  readonly pressure = new GridSource<WebGLTexture>("pressure", "i16", false);
  // The compared model's pressure, for its dashed isobars.
  readonly comparedPressure = new GridSource<WebGLTexture>("pressure", "i16", false);
  private shown: FieldKind[] = ["wind"];
  private map: MapLibreMap | null = null;
  particles: ParticleLayer | null = null;
  glyphs: GlyphLayer | null = null;
  private glyphMode: GlyphMode = "off";
  private isobars = false;
  private light = false;
  private pressureUnit: Units["pressure"] = "hpa";
  private labelTimer: ReturnType<typeof setTimeout> | null = null;
  pacer: FramePacer | null = null;
  readonly centres = new CentreAnswers((url) => getJson<{ centres: Centre[] }>(url).then((a) => a.centres));
  private state: WeatherState | null = null;
  private centresTimer: ReturnType<typeof setTimeout> | null = null;
  private centresAt = 0;
  private seaOnly = false;
  private windLoading = false;
  // Told when the wind's bracket starts or stops waiting for its grids (the run label says so).
  onWindLoading: ((loading: boolean) => void) | null = null;
  private land: LandRaster | null = null;

  constructor(
    private readonly onError: (message: string) => void,
    onRequest?: (url: string) => void,
  ) {
    for (const s of this.sources()) {
      s.onChange = () => this.map?.triggerRepaint();
      s.onError = (m) => this.onError(m);
      if (onRequest) s.onRequest = onRequest;
    }
  }

  // The textures are uploaded while drawing, so each frame drawn may end the wait.
  private reportWind(): void {
    const loading = this.wind.status() === "loading";
    if (loading === this.windLoading) return;
    this.windLoading = loading;
    this.onWindLoading?.(loading);
  }

  sources(): GridSource<WebGLTexture>[] {
    return [this.wind, this.field, this.rain, this.pressure, this.comparedPressure];
  }

  // Adds the layers under the land cover, else under the graticule.
  addTo(map: MapLibreMap, mask: LandMask): void {
    this.map = map;
    const before = ["land-cover", "graticule-casing"].find((id) => map.getLayer(id));
    let uploaded = false;
    const upload = (gl: WebGL2RenderingContext): void => {
      if (!uploaded) {
        const up = glUploader(gl);
        for (const s of this.sources()) s.attach(up);
        uploaded = true;
      }
      for (const s of this.sources()) s.uploadPending();
    };
    const draws: Record<(typeof overlayLayerIds)[number], () => OverlayDraw | null> = {
      "wind-overlay": () => this.drawOf("wind", this.shown[0] === "wind" ? this.wind : null),
      "field-overlay": () => {
        const first = this.shown[0];
        if (!first || first === "wind") return null;
        return this.drawOf(first, first === "pressure" ? this.pressure : this.field);
      },
      "rain-overlay": () => this.drawOf("rain", this.shown[1] === "rain" ? this.rain : null),
    };
    for (const id of overlayLayerIds) map.addLayer(new OverlayLayer(id, draws[id], mask, upload), before);
    const isobars = () => (this.isobars ? this.drawOf("pressure", this.pressure) : null);
    map.addLayer(
      isobarLayer(isobars, mask, upload, () => this.light),
      before,
    );
    const compared = () => (this.isobars ? this.drawOf("pressure", this.comparedPressure) : null);
    map.addLayer(
      isobarLayer(compared, mask, upload, () => this.light, true),
      before,
    );
    map.addSource("isobar-labels", { type: "geojson", data: { type: "FeatureCollection", features: [] } });
    map.addLayer({
      id: "isobar-labels",
      type: "symbol",
      source: "isobar-labels",
      layout: {
        "symbol-placement": "line",
        "symbol-spacing": 360,
        "symbol-sort-key": ["case", ["get", "bold"], 0, 1],
        "text-field": ["get", "label"],
        "text-font": fontStack,
        "text-size": 11,
        "text-max-angle": 30,
        "text-keep-upright": true,
        "text-padding": 6,
      },
      paint: { "text-color": palette.contour, "text-halo-color": palette.contourHalo, "text-halo-width": 1.8, "text-halo-blur": 0.3 },
    });
    map.addSource("pressure-centres", { type: "geojson", data: { type: "FeatureCollection", features: [] } });
    map.addLayer({
      id: "pressure-centres",
      type: "symbol",
      source: "pressure-centres",
      layout: {
        "text-field": ["format", ["get", "kind"], { "font-scale": 1.45 }, "\n", {}, ["get", "text"], { "font-scale": 0.72 }],
        "text-font": fontStack,
        "text-size": 15,
        "text-line-height": 1,
        "text-padding": 8,
        "symbol-sort-key": ["-", ["get", "persistence"]],
        "text-allow-overlap": false,
      },
      paint: {
        "text-color": ["case", ["==", ["get", "kind"], "H"], "#6cb8ff", "#ff6b5e"],
        "text-halo-color": palette.contourHalo,
        "text-halo-width": 1.8,
        "text-opacity": ["get", "opacity"],
      },
    });
    this.centres.onAnswer = () => this.centresSoon();
    map.on("moveend", () => this.labelsSoon());
    this.pressure.onChange = () => {
      this.labelsSoon();
      this.centresSoon();
      map.triggerRepaint();
    };
    this.particles = new ParticleLayer(
      () => this.wind.frame(),
      mask,
      upload,
      (m) => this.onError(m),
    );
    map.addLayer(this.particles, before);
    this.glyphs = new GlyphLayer(
      () => {
        const frame = this.glyphMode === "off" ? null : this.wind.frame();
        const first = this.shown[0];
        return frame ? { mode: this.glyphMode, frame, plain: first !== undefined && first !== "wind" } : null;
      },
      mask,
      upload,
      (m) => this.onError(m),
    );
    // Below the country labels.
    const labels = countryRanks.map((r) => `country-labels-${r.rank}`).find((id) => map.getLayer(id));
    map.addLayer(this.glyphs, labels);
    const pacer = new FramePacer(() => map.triggerRepaint());
    this.pacer = pacer;
    this.particles.requestFrame = () => pacer.request();
    map.on("render", () => {
      pacer.drawn();
      this.reportWind();
    });
    map.addSource("model-coverage", { type: "geojson", data: coverageLines([]) });
    map.addLayer({
      id: "model-coverage",
      type: "line",
      source: "model-coverage",
      layout: { "line-join": "round" },
      paint: { "line-color": "#ffffff", "line-opacity": 0.6, "line-width": 1 },
    });
  }

  // The shown and compared models' boxes, when they have one.
  setCoverage(boxes: Coverage[]): void {
    const source = this.map?.getSource("model-coverage") as { setData(d: GeoJSON.FeatureCollection): void } | undefined;
    source?.setData(coverageLines(boxes));
  }

  private drawOf(kind: OverlayKind, source: GridSource<WebGLTexture> | null): OverlayDraw | null {
    const frame = source?.frame();
    return frame ? { kind, frame } : null;
  }

  // The particles' switch, velocity and density take effect at the next frame.
  setParticles(options: ParticleOptions): void {
    if (!this.particles) return;
    this.particles.options = options;
    this.map?.triggerRepaint();
  }

  // Barbs, arrows or neither, at the next frame.
  setGlyphs(mode: GlyphMode): void {
    this.glyphMode = mode;
    this.map?.triggerRepaint();
  }

  // The labels follow the pressure grids, at most every 250 ms.
  private labelsSoon(): void {
    if (this.labelTimer) return;
    this.labelTimer = setTimeout(() => {
      this.labelTimer = null;
      this.labels();
    }, 250);
  }

  // The last labels' tracing: the worker's time, the main thread's and the values traced.
  labelWork = { ms: 0, mainMs: 0, values: 0 };
  private tracerWorker: Worker | null = null;
  private traceId = 0;
  private traced: LevelLine[] = [];
  private readonly labelsDone: (() => void)[] = [];

  // Traces the labels' lines of the view's area in the worker; resolves once they show.
  labels(): Promise<void> {
    const start = performance.now();
    const pair = this.isobars ? this.pressure.valuePair() : null;
    const b = this.map?.getBounds();
    const area = labelArea(b ? { west: b.getWest(), east: b.getEast(), south: b.getSouth(), north: b.getNorth() } : null);
    const grid = pair ? mixedGrid(pair.a, pair.b, pair.mix, area) : null;
    const id = ++this.traceId;
    if (!grid) {
      this.traced = [];
      this.showLabels();
      return Promise.resolve();
    }
    this.tracer().postMessage({ id, grid, seaOnly: this.seaOnly } satisfies TraceRequest);
    this.labelWork.values = grid.values.length;
    this.labelWork.mainMs = performance.now() - start;
    return new Promise((resolve) => this.labelsDone.push(resolve));
  }

  private tracer(): Worker {
    if (this.tracerWorker) return this.tracerWorker;
    const worker = new Worker(new URL("./isobar.worker.ts", import.meta.url), { type: "module", name: "isobars" });
    worker.onmessage = (e: MessageEvent<{ id: number; lines?: LevelLine[]; ms?: number; error?: string }>) => {
      const m = e.data;
      if (m.id !== this.traceId) return;
      if (m.error !== undefined) console.warn("mrv: isobar labels", m.error);
      this.traced = m.lines ?? [];
      this.labelWork.ms = m.ms ?? 0;
      this.showLabels();
      for (const done of this.labelsDone.splice(0)) done();
    };
    this.tracerWorker = worker;
    return worker;
  }

  // What the labels' and centres' sources hold, so that an unchanged answer is not set again (each
  // setData has the map load the source afresh).
  private shownLabels: { lines: LevelLine[]; unit: string } | null = null;
  private shownCentres = "";

  private showLabels(): void {
    const source = this.map?.getSource("isobar-labels") as { setData(d: GeoJSON.FeatureCollection): void } | undefined;
    if (!source) return;
    const last = this.shownLabels;
    if (last && last.unit === this.pressureUnit && (last.lines === this.traced || (last.lines.length === 0 && this.traced.length === 0)))
      return;
    this.shownLabels = { lines: this.traced, unit: this.pressureUnit };
    source.setData(labelFeatures(this.traced, this.pressureUnit));
  }

  private setCentres(data: GeoJSON.FeatureCollection): void {
    const text = JSON.stringify(data);
    if (text === this.shownCentres) return;
    this.shownCentres = text;
    (this.map?.getSource("pressure-centres") as { setData(d: GeoJSON.FeatureCollection): void } | undefined)?.setData(data);
  }

  // With sea only, whether a point is on land; none otherwise or while the raster is being built.
  private landTest(): ((lon: number, lat: number) => boolean) | null {
    const land = this.land;
    return this.seaOnly && land ? (lon, lat) => onLand(land, lon, lat) : null;
  }

  // Sea only leaves out the labels and the centres over land.
  setSeaOnly(on: boolean): void {
    this.seaOnly = on;
    if (on && !this.land) {
      void landRaster().then((r) => {
        this.land = r;
        this.labelsSoon();
        this.centresSoon();
      });
    }
    this.labelsSoon();
    this.centresSoon();
  }

  setPressureUnit(unit: Units["pressure"]): void {
    if (unit === this.pressureUnit) return;
    this.pressureUnit = unit;
    this.showLabels();
    this.centresSoon();
  }

  // The centres follow the time, the run and the unit, at most every 150 ms.
  private centresSoon(): void {
    if (this.centresTimer) return;
    const wait = Math.max(0, this.centresAt + 150 - performance.now());
    this.centresTimer = setTimeout(() => {
      this.centresTimer = null;
      this.centresAt = performance.now();
      this.showCentres();
    }, wait);
  }

  private showCentres(): void {
    const s = this.state;
    const run = s?.run;
    const at = run && s.isobars && run.hasMsl ? leadPosition(run, s.time) : null;
    if (!run || !at) {
      this.setCentres({ type: "FeatureCollection", features: [] });
      return;
    }
    this.centres.want(run, [at.a, at.b, at.after]);
    const header = this.pressure.frame()?.a.header;
    const box = header ? gridBox(header) : null;
    const land = this.landTest();
    const keep = (list: Centre[] | null) => (list ? keptCentres(list, box, land) : null);
    const b = at.b === null ? null : keep(this.centres.get(at.b));
    this.setCentres(centreFeatures(matchCentres(keep(this.centres.get(at.a)), b, at.mix), this.pressureUnit));
  }

  // The light map theme darkens the isobars.
  setLight(light: boolean): void {
    this.light = light;
    this.map?.triggerRepaint();
  }

  // The map's frame cap: 30, 60 or none.
  setFps(cap: 30 | 60 | null): void {
    this.pacer?.setCap(cap);
  }

  update(s: WeatherState): void {
    this.state = s;
    this.shown = s.shown;
    this.isobars = s.isobars;
    const first = s.shown[0];
    const variable = first ? fieldVariable(first) : null;
    if (variable) {
      const cmp = variable === "wind-diff" && s.compared ? { model: s.compared.model, cycle: s.compared.cycleText } : null;
      this.field.setVariable(variable, cmp);
    }
    this.field.setEnabled(variable !== null);
    this.rain.setEnabled(s.shown[1] === "rain");
    this.pressure.setEnabled(s.isobars || first === "pressure");
    this.comparedPressure.setEnabled(s.isobars && s.compared?.hasMsl === true);
    // The time first, so that a new run asks for the grids around it and no others.
    for (const source of this.sources()) {
      source.setTime(s.time);
      source.setLookAhead(s.lookAhead);
      source.setFrames(source === this.wind ? s.frames : null);
      source.setRun(source === this.comparedPressure ? s.compared : s.run);
    }
    this.labelsSoon();
    this.centresSoon();
    this.map?.triggerRepaint();
    this.reportWind();
  }

  dispose(): void {
    if (this.labelTimer) clearTimeout(this.labelTimer);
    if (this.centresTimer) clearTimeout(this.centresTimer);
    this.tracerWorker?.terminate();
    this.pacer?.dispose();
    for (const s of this.sources()) s.dispose();
  }
}
