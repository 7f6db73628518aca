// The buoy on the map: its two images, its layer, and the gestures that drop, drag and remove it.
import type { Map as MapLibreMap, MapMouseEvent, MapTouchEvent } from "maplibre-gl";
import type { LonLat } from "../hash/view";
import { comesBack } from "./far_side";
import { nearIcon } from "./icon_near";
import { PointIcon } from "./point_icon";

const width = 22;
const height = 32;
// The map's own padding around an icon that takes the pointer.
const iconPadding = 2;
type Image = "buoy" | "windmill";

// A float on a pole with a flag, or a windmill: drawn at the device's pixel ratio.
function drawImage(kind: Image, ratio: number): ImageData {
  const canvas = document.createElement("canvas");
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext("2d");
  if (!g) return new ImageData(canvas.width, canvas.height);
  g.scale(ratio, ratio);
  g.lineWidth = 1.5;
  g.strokeStyle = "#1b1b1b";
  if (kind === "buoy") {
    g.fillStyle = "#f2c200";
    g.beginPath();
    g.moveTo(4, 31);
    g.lineTo(18, 31);
    g.lineTo(15, 22);
    g.lineTo(7, 22);
    g.closePath();
    g.fill();
    g.stroke();
    g.beginPath();
    g.moveTo(11, 22);
    g.lineTo(11, 3);
    g.stroke();
    g.fillStyle = "#e03a2f";
    g.beginPath();
    g.moveTo(11, 3);
    g.lineTo(20, 7);
    g.lineTo(11, 11);
    g.closePath();
    g.fill();
    g.stroke();
  } else {
    g.fillStyle = "#d9d2c3";
    g.beginPath();
    g.moveTo(7, 31);
    g.lineTo(15, 31);
    g.lineTo(13, 13);
    g.lineTo(9, 13);
    g.closePath();
    g.fill();
    g.stroke();
    g.fillStyle = "#8a4b2a";
    for (const a of [0, 90, 180, 270]) {
      g.save();
      g.translate(11, 11);
      g.rotate(((a + 20) * Math.PI) / 180);
      g.fillRect(-1.5, -10, 3, 10);
      g.strokeRect(-1.5, -10, 3, 10);
      g.restore();
    }
  }
  return g.getImageData(0, 0, canvas.width, canvas.height);
}

export interface BuoyEvents {
  // Whether a click may drop the buoy (nothing else takes the click).
  canDrop: (e: MapMouseEvent) => boolean;
  onSet: (p: LonLat | null) => void;
  onLand: (lon: number, lat: number) => boolean;
}

// A point the map can show where it was: it unprojects and projects back within 2 px.
export function mapPoint(map: MapLibreMap, x: number, y: number): LonLat | null {
  const ll = map.unproject([x, y]);
  const back = map.project(ll);
  if (!Number.isFinite(ll.lat) || Math.hypot(back.x - x, back.y - y) > 2) return null;
  return [((ll.lng + 540) % 360) - 180, ll.lat];
}

export class BuoyLayer {
  private point: LonLat | null = null;
  private readonly layer: PointIcon<Image>;
  private dragging: { dx: number; dy: number } | null = null;
  private dragged = false;
  // The pointer stands on the buoy: the cursor offers to grab it.
  private over = false;
  private readonly cleanups: (() => void)[] = [];

  constructor(
    private readonly map: MapLibreMap,
    private readonly events: BuoyEvents,
  ) {
    const ratio = window.devicePixelRatio || 1;
    const images = { buoy: drawImage("buoy", ratio), windmill: drawImage("windmill", ratio) };
    for (const kind of ["buoy", "windmill"] as const) {
      if (!map.hasImage(kind)) map.addImage(kind, images[kind], { pixelRatio: ratio });
    }
    // Always drawn, above the map's labels: a layer of its own rather than a symbol, whose every
    // change would reload a tile and place every label of the map again over several frames.
    this.layer = new PointIcon<Image>("buoy", images, ratio);
    map.addLayer(this.layer);
    const on = <T>(type: string, f: (e: T) => void): void => {
      map.on(type as never, f as never);
      this.cleanups.push(() => map.off(type as never, f as never));
    };
    const canvas = map.getCanvas();
    on<MapMouseEvent>("mousedown", (e) => {
      if (this.hit(e)) this.press(e);
    });
    on<MapTouchEvent>("touchstart", (e) => {
      if (this.hit(e)) this.press(e);
    });
    // Entering and leaving the buoy are told by the pointer's moves here, not by the map's
    // mouseenter and mouseleave on its layer: those query the rendered features on every move,
    // buoy or none.
    on<MapMouseEvent>("mousemove", (e) => {
      this.hover(this.point !== null && this.hit(e));
      this.move(e);
    });
    on<MapMouseEvent>("mouseout", () => this.hover(false));
    on<MapMouseEvent>("touchmove", (e) => this.move(e));
    on<MapMouseEvent>("mouseup", () => this.release());
    on<MapMouseEvent>("touchend", () => this.release());
    on<MapMouseEvent>("click", (e) => this.click(e));
    const leave = (): void => this.release();
    canvas.addEventListener("mouseleave", leave);
    window.addEventListener("blur", leave);
    this.cleanups.push(() => {
      canvas.removeEventListener("mouseleave", leave);
      window.removeEventListener("blur", leave);
    });
  }

  // The buoy as the page holds it; its image follows the land test at its point.
  set(p: LonLat | null): void {
    this.point = p;
    this.draw();
  }

  private draw(): void {
    const p = this.point;
    this.layer.show(p ? { point: p, image: this.events.onLand(p[0], p[1]) ? "windmill" : "buoy" } : null);
  }

  // The pointer on the buoy's image, on the world copy nearest it (with the map's own padding of
  // an icon), the buoy on the map's side in view.
  private hit(e: MapMouseEvent | MapTouchEvent): boolean {
    const p = this.point;
    if (!p || this.map.getLayer("buoy") === undefined) return false;
    const pointer = { x: e.point.x, y: e.point.y, lon: e.lngLat.lng };
    if (!nearIcon((lon, lat) => this.map.project([lon, lat]), p, pointer, { width, height }, iconPadding)) return false;
    return comesBack(this.map, this.map.project(p), p[0], p[1]);
  }

  private hover(over: boolean): void {
    if (over === this.over) return;
    this.over = over;
    if (!this.dragging) this.map.getCanvas().style.cursor = over ? "grab" : "";
  }

  private press(e: MapMouseEvent | MapTouchEvent): void {
    if (!this.point) return;
    e.preventDefault();
    const at = this.map.project(this.point);
    this.dragging = { dx: at.x - e.point.x, dy: at.y - e.point.y };
    this.dragged = false;
    this.map.getCanvas().style.cursor = "grabbing";
  }

  private move(e: MapMouseEvent | MapTouchEvent): void {
    if (!this.dragging) return;
    const p = mapPoint(this.map, e.point.x + this.dragging.dx, e.point.y + this.dragging.dy);
    if (!p) return;
    this.dragged = true;
    this.point = p;
    this.draw();
  }

  private release(): void {
    if (!this.dragging) return;
    this.dragging = null;
    this.map.getCanvas().style.cursor = "";
    if (this.dragged && this.point) this.events.onSet(this.point);
    // The click that may follow this release comes in the same turn; later clicks are clicks.
    setTimeout(() => {
      this.dragged = false;
    }, 0);
  }

  private click(e: MapMouseEvent): void {
    // The click that ends a drag is no click of its own.
    if (this.dragged) {
      this.dragged = false;
      return;
    }
    if (this.point && this.hit(e)) {
      this.events.onSet(null);
      return;
    }
    if (!this.events.canDrop(e)) return;
    const p = mapPoint(this.map, e.point.x, e.point.y);
    if (p) this.events.onSet(p);
  }

  // The gestures let go and the layer taken off, so that a layer made again on the same map
  // finds its id free.
  dispose(): void {
    for (const c of this.cleanups) c();
    if (this.map.getLayer("buoy")) this.map.removeLayer("buoy");
  }
}
