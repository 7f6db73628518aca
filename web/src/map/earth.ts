// The map of the earth: created once in the stage's map element after the base data and the coast
// archive probe, with its limits, the palette switch, the layer groups, the coast archive choice,
// the 1:10m detail loaded at the first zoom of 4.5, and what the frame, the scale bar, the zoom
// control and the map info show.
import type { Map as MapLibreMap, MapOptions } from "maplibre-gl";
import type { Units } from "../units/units";
import type { Theme } from "../ui/theme";
import { loadBaseData, type BaseData } from "./base_data";
import { clipOnlyWhatDraws } from "./clipping";
import { archiveAddress, coastArchives, coastProtocol, probeArchives, shownArchive, type CoastKey, type CoastProbe } from "./coast";
import { holdFirstPaint } from "./first_paint";
import { frameLabels, type FrameLabel } from "./graticule";
import { mapLibrary } from "./library";
import { dueAt, loadWhenNear } from "./late_sources";
import { LandMask } from "./mask";
import { switchPalette, palette } from "./palette";
import { greatCircleMetres, scaleBar, scaleNominalPx, type ScaleBar } from "./scale";
import { baseStyle, coverZoom, fullFrom, lateSources, layerGroups, sky, type LayerGroup } from "./style";
import { skipUnseenSky } from "./unseen_sky";

export const minZoom = 0.5;
export const detailFromZoom = 4.5;
export const zoomMs = 250;
export const detailLoadedNote = "mrv: Natural Earth 1:10m detail loaded, shown from zoom 5";

export type DetailLevel = "110m" | "50m" | "10m" | CoastKey;

export interface EarthFacts {
  zoom: number;
  maxZoom: number;
  level: DetailLevel;
  present: Record<CoastKey, boolean>;
  coast: CoastKey | null;
  frame: { left: FrameLabel[]; bottom: FrameLabel[] } | null;
  scale: ScaleBar | null;
}

export interface EarthOptions {
  container: HTMLElement;
  center: { lon: number; lat: number; zoom: number };
  projection: "globe" | "mercator";
  theme: Theme;
  units: Units;
  storedCoast: CoastKey | null;
  visible: Record<LayerGroup, boolean>;
  onFacts: (f: EarthFacts) => void;
  onMoveEnd: (center: { lon: number; lat: number; zoom: number }) => void;
  onError: (message: string) => void;
}

// The debugging handle of the page.
export interface PageHandle {
  map: MapLibreMap;
  layers: unknown[];
  readonly route: unknown;
}

export const landMask = new LandMask();

export class Earth {
  detailStarted = false;
  detailActive = false;
  private units: Units;
  private graticuleShown: boolean;
  private coast: CoastKey | null;
  // The zoom an animated step is heading for: a second key press during the 250 ms easing
  // steps from there, so two presses always move two levels.
  private zoomTarget: number | null = null;
  // The centres this map reported at its moves' ends: the view echoes each back, at times only
  // after a newer move has begun, and following such an echo would jump the map back.
  private readonly reported = new WeakSet<object>();
  private loaded = false;
  private styled = false;

  private constructor(
    readonly map: MapLibreMap,
    private readonly probe: CoastProbe,
    private readonly options: EarthOptions,
    coast: CoastKey | null,
  ) {
    this.units = options.units;
    this.graticuleShown = options.visible.graticule;
    this.coast = coast;
  }

  static async create(options: EarthOptions): Promise<Earth> {
    const origin = window.location.origin;
    const [library, base, probe] = await Promise.all([mapLibrary(), loadBaseData(), probeArchives(origin)]);
    const coast = shownArchive(probe.present, options.storedCoast);
    if (probe.present.osm || probe.present.gshhg) {
      const protocol = coastProtocol(probe);
      library.addProtocol("pmtiles", protocol.tile);
    } else {
      console.info("mrv: no full-resolution coastline is present; Natural Earth 1:10m serves at every zoom");
    }
    landMask.coverZoom = coast ? coverZoom : null;
    landMask.load(
      "110m",
      base.s110.land.features.map((f) => f.geometry.coordinates),
    );
    switchPalette(options.theme, null);
    const mapOptions: MapOptions = {
      container: options.container,
      style: baseStyle({
        origin,
        projection: options.projection,
        base,
        archive: coast ? archiveAddress(origin, coast) : null,
        visible: options.visible,
        zoom: options.center.zoom,
      }),
      center: [options.center.lon, options.center.lat],
      zoom: options.center.zoom,
      minZoom,
      maxZoom: coast ? 15 : 10,
      maxPitch: 0,
      pitchWithRotate: false,
      attributionControl: false,
      keyboard: false,
      renderWorldCopies: true,
      canvasContextAttributes: { antialias: true },
    };
    const map = new library.Map(mapOptions);
    holdFirstPaint(map);
    skipUnseenSky(map);
    // After the map is made: the main thread then waits for the map's worker to cut the first tiles.
    setTimeout(() => {
      landMask.load(
        "50m",
        base.s50().land.features.map((f) => f.geometry.coordinates),
      );
    }, 0);
    loadWhenNear(
      map,
      lateSources(base).filter((s) => !dueAt(s, options.center.zoom)),
    );
    const earth = new Earth(map, probe, options, coast);
    earth.wire(base);
    (window as unknown as { mrv: PageHandle }).mrv = { map, layers: [], route: null };
    return earth;
  }

  private wire(_base: BaseData): void {
    const map = this.map;
    map.on("error", (e) => {
      const source = (e as { sourceId?: string }).sourceId;
      if (source === "land10" || source === "coast10" || source === "borders10") {
        this.options.onError(`detail map: ${e.error?.message ?? String(e.error)}`);
        return;
      }
      console.warn("mrv: map error", e.error);
    });
    // Only the weather layers draw the mask, and only with sea only on: a level arriving otherwise
    // needs no frame (each costs a whole redraw of the globe in software rendering).
    landMask.onChange = () => {
      if (landMask.enabled) map.triggerRepaint();
    };
    // The facts go out once the style is in, so that the other parts add their layers then and
    // their sources are cut into tiles beside the base ones, within the same frames.
    map.on("style.load", () => {
      this.styled = true;
      clipOnlyWhatDraws(map, ["land-110", "coast-110"]);
      const gl = (map.painter as unknown as { context: { gl: WebGL2RenderingContext } } | undefined)?.context?.gl;
      if (gl) landMask.attach(gl);
      this.report();
    });
    map.on("load", () => {
      this.loaded = true;
      this.maybeLoadDetail();
      this.report();
    });
    map.on("zoomend", () => this.maybeLoadDetail());
    map.on("move", () => this.report());
    map.on("resize", () => this.report());
    map.on("moveend", () => {
      const c = map.getCenter();
      const centre = { lon: c.lng, lat: c.lat, zoom: Math.round(map.getZoom() * 100) / 100 };
      this.reported.add(centre);
      this.options.onMoveEnd(centre);
      this.report();
    });
    map.on("sourcedata", (e) => {
      if (e.sourceId !== "land10" || !this.detailStarted || this.detailActive || !e.isSourceLoaded) return;
      if (!map.getSource("land10") || !map.isSourceLoaded("land10")) return;
      this.detailActive = true;
      landMask.detailActive = true;
      for (const id of ["land-50", "coast-50", "borders-50"]) map.setLayerZoomRange(id, 3, 5);
      console.info(detailLoadedNote);
      this.report();
    });
  }

  // The 1:10m detail, once, at the first zoom of 4.5 or more.
  private maybeLoadDetail(): void {
    if (this.detailStarted || this.map.getZoom() < detailFromZoom) return;
    this.detailStarted = true;
    const origin = window.location.origin;
    mapLibrary()
      .then(async (library) => {
        await library.importScriptInWorkers(`${origin}/vendor/mrv-detail-protocol.mjs`);
        landMask.load10(`${origin}/data/land-10m.json`);
        for (const name of ["land", "coast", "borders"]) {
          const source = this.map.getSource(`${name}10`) as { setData(d: string): void } | undefined;
          source?.setData(`mrv://detail/${name}`);
        }
      })
      .catch((e: unknown) => this.options.onError(`detail map: ${e instanceof Error ? e.message : String(e)}`));
  }

  setTheme(theme: Theme): void {
    const apply = (): void => {
      const paints = new Map(
        this.map.getStyle().layers.map((l) => [l.id, ("paint" in l ? l.paint : undefined) as Record<string, unknown> | undefined]),
      );
      switchPalette(theme, {
        layerIds: () => [...paints.keys()],
        getPaint: (layer, property) => paints.get(layer)?.[property],
        setPaint: (layer, property, value) => this.map.setPaintProperty(layer, property as never, value as never),
        setSky: () => this.map.setSky(sky()),
      });
    };
    this.whenLoaded(apply);
  }

  // Runs `apply` now if the map's first load is over, else at it; the answer cancels a wait. Not
  // `isStyleLoaded()`: that is false again while any source loads tiles, and a "load" waited for
  // then never comes, so a projection or palette switched during a tile load was lost.
  whenLoaded(apply: () => void): () => void {
    return this.when(this.loaded, "load", apply);
  }

  // Runs `apply` now if the style is in, else once it is: sources and layers may be added from then.
  // The other parts' layers join here, every part in the same turn: each waiting instead for an idle
  // map with every source loaded added them one part per settle, and each settle cost the globe a
  // few whole redraws in software rendering.
  whenStyled(apply: () => void): () => void {
    return this.when(this.styled, "style.load", apply);
  }

  private when(done: boolean, event: "load" | "style.load", apply: () => void): () => void {
    if (done) {
      apply();
      return () => undefined;
    }
    this.map.once(event, apply);
    return () => void this.map.off(event, apply);
  }

  setProjection(projection: "globe" | "mercator"): void {
    const apply = (): void => void this.map.setProjection({ type: projection });
    this.whenLoaded(apply);
  }

  setVisible(visible: Record<LayerGroup, boolean>): void {
    this.graticuleShown = visible.graticule;
    const apply = (): void => {
      for (const [group, ids] of Object.entries(layerGroups) as [LayerGroup, string[]][]) {
        const want = visible[group] ? "visible" : "none";
        // The library reloads a layer's whole source on any visibility write, even one that names
        // the visibility it has already (unset reads as undefined): the map's first settle waited
        // for five sources to be cut into tiles a second time.
        for (const id of ids) {
          if (this.map.getLayer(id) && (this.map.getLayoutProperty(id, "visibility") ?? "visible") !== want) {
            this.map.setLayoutProperty(id, "visibility", want);
          }
        }
      }
      this.report();
    };
    this.whenLoaded(apply);
  }

  setUnits(units: Units): void {
    this.units = units;
    this.report();
  }

  // The coast archive shown: the coast source takes the other archive's address.
  setCoast(key: CoastKey): void {
    if (!this.probe.present[key] || key === this.coast) return;
    this.coast = key;
    const source = this.map.getSource("coast") as { setUrl?(u: string): void } | undefined;
    source?.setUrl?.(archiveAddress(window.location.origin, key));
    this.report();
  }

  // A centre from the address (the user edited it): the map goes there unless it is there already.
  follow(c: { lon: number; lat: number; zoom: number }): void {
    if (this.reported.has(c)) return;
    const now = this.map.getCenter();
    const near =
      Math.abs(now.lat - c.lat) < 0.01 &&
      Math.abs(((now.lng - c.lon + 540) % 360) - 180) < 0.01 &&
      Math.abs(this.map.getZoom() - c.zoom) < 0.01;
    if (!near) this.map.jumpTo({ center: [c.lon, c.lat], zoom: c.zoom });
  }

  // Sea only: the land mask hides the weather over land; the coast archive's land cover shows.
  setSeaOnly(on: boolean): void {
    landMask.enabled = on;
    if (this.map.getLayer("land-cover")) this.map.setLayoutProperty("land-cover", "visibility", on ? "visible" : "none");
    this.map.triggerRepaint();
  }

  zoomTo(zoom: number, animate = true): void {
    const z = Math.min(this.map.getMaxZoom(), Math.max(this.map.getMinZoom(), zoom));
    if (animate) {
      this.zoomTarget = z;
      this.map.easeTo({ zoom: z, duration: zoomMs });
      this.map.once("moveend", () => {
        if (this.zoomTarget === z) this.zoomTarget = null;
      });
    } else {
      this.zoomTarget = null;
      this.map.jumpTo({ zoom: z });
    }
  }

  zoomBy(delta: number): void {
    const from = this.zoomTarget !== null && this.map.isZooming() ? this.zoomTarget : this.map.getZoom();
    this.zoomTo(Math.round((from + delta) * 100) / 100);
  }

  // Whether land is drawn at a point: false when the point is not visible.
  landAt(lon: number, lat: number): boolean {
    const p = this.map.project([lon, lat]);
    const back = this.map.unproject(p);
    if (Math.abs(back.lat - lat) > 0.01 || Math.abs(((back.lng - lon + 540) % 360) - 180) > 0.01) return false;
    const layers = ["land-110", "land-50", "land-10"].filter((id) => this.map.getLayer(id));
    return this.map.queryRenderedFeatures(p, { layers }).length > 0;
  }

  level(zoom: number): DetailLevel {
    if (this.coast && zoom >= fullFrom) return this.coast;
    if (zoom < 3) return "110m";
    if (zoom < 5 || !this.detailActive) return "50m";
    return "10m";
  }

  facts(): EarthFacts {
    const map = this.map;
    const zoom = map.getZoom();
    return {
      zoom,
      maxZoom: map.getMaxZoom(),
      level: this.level(zoom),
      present: { osm: this.probe.present.osm !== null, gshhg: this.probe.present.gshhg !== null },
      coast: this.coast,
      frame: this.graticuleShown ? frameLabels(this.frameView(), this.units.position) : null,
      scale: this.scale(),
    };
  }

  private report(): void {
    this.options.onFacts(this.facts());
  }

  private visible(lon: number, lat: number): [number, number] | null {
    const map = this.map;
    const p = map.project([lon, lat]);
    const canvas = map.getCanvas();
    if (p.x < 0 || p.y < 0 || p.x > canvas.clientWidth || p.y > canvas.clientHeight) return null;
    const back = map.unproject(p);
    const dLon = Math.abs(((back.lng - lon + 540) % 360) - 180);
    if (Math.abs(back.lat - lat) > 0.01 || dLon > 0.01) return null;
    return [p.x, p.y];
  }

  private frameView() {
    const map = this.map;
    const canvas = map.getCanvas();
    const globe = map.getProjection()?.type === "globe";
    return {
      width: canvas.clientWidth,
      height: canvas.clientHeight,
      zoom: map.getZoom(),
      unproject: (x: number, y: number): [number, number] | null => {
        const ll = map.unproject([x, y]);
        // Off the globe the library answers a point of the limb: projecting it back shows that.
        if (globe) {
          const p = map.project(ll);
          if (Math.hypot(p.x - x, p.y - y) > 1) return null;
        }
        return [ll.lng, ll.lat];
      },
      project: (lon: number, lat: number) => this.visible(lon, lat),
    };
  }

  private scale(): ScaleBar | null {
    const map = this.map;
    const canvas = map.getCanvas();
    const cx = canvas.clientWidth / 2;
    const cy = canvas.clientHeight / 2;
    const ends = [cx - scaleNominalPx / 2, cx + scaleNominalPx / 2].map((x) => {
      const ll = map.unproject([x, cy]);
      const p = map.project(ll);
      return Math.hypot(p.x - x, p.y - cy) <= 2 ? ([ll.lng, ll.lat] as [number, number]) : null;
    });
    if (!ends[0] || !ends[1]) return null;
    return scaleBar(greatCircleMetres(ends[0], ends[1]), this.units.distance);
  }

  dispose(): void {
    this.map.remove();
  }
}

export { coastArchives, palette };
