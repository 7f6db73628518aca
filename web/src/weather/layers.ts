// The weather on the map: the grid sources (wind, field, rain, pressure) and the three overlay
// layers that draw them, kept in step with the shown run, the frames, the time and the fields.
import type { Map as MapLibreMap } from "maplibre-gl";
import type { LandMask } from "../map/mask";
import type { FieldKind } from "./fields";
import { GridSource, type GridVariable } from "./grid_source";
import { glUploader, OverlayLayer, type OverlayDraw } from "./overlay_layer";
import { coverageLines } from "./coverage";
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
  private shown: FieldKind[] = ["wind"];
  private map: MapLibreMap | null = null;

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

  sources(): GridSource<WebGLTexture>[] {
    return [this.wind, this.field, this.rain, this.pressure];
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

  update(s: WeatherState): void {
    this.shown = s.shown;
    const first = s.shown[0];
    const variable = first ? fieldVariable(first) : null;
    if (variable) {
      const cmp = variable === "wind-diff" && s.compared ? { model: s.compared.model, cycle: s.compared.cycleText } : null;
      this.field.setVariable(variable, cmp);
    }
    this.field.setEnabled(variable !== null);
    this.rain.setEnabled(s.shown[1] === "rain");
    this.pressure.setEnabled(s.isobars || first === "pressure");
    // The time first, so that a new run asks for the grids around it and no others.
    for (const source of this.sources()) {
      source.setTime(s.time);
      source.setLookAhead(s.lookAhead);
      source.setFrames(source === this.wind ? s.frames : null);
      source.setRun(s.run);
    }
    this.map?.triggerRepaint();
  }

  dispose(): void {
    for (const s of this.sources()) s.dispose();
  }
}
