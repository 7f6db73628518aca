// The map's named colours for the dark and light themes. The current palette is one object, read by
// every layer that draws with it, and rewritten in place when the theme changes.
import type { Theme } from "../ui/theme";

export const paletteNames = [
  "space",
  "sphere",
  "land",
  "coast",
  "graticule",
  "equator",
  "tropics",
  "border",
  "country",
  "city",
  "label",
  "halo",
  "isochrone",
  "horizon",
  "contour",
  "contourHalo",
  "night",
] as const;
export type PaletteName = (typeof paletteNames)[number];
export type Palette = Record<PaletteName, string>;

export const palettes: Record<Theme, Palette> = {
  dark: {
    space: "#000005",
    sphere: "#2b2b2b",
    land: "#404040",
    coast: "#ffffff",
    graticule: "#9a9aa4",
    equator: "#d0d0d8",
    tropics: "#b8b8c2",
    border: "#8a8a8a",
    country: "#a0a0a0",
    city: "#d0d0d0",
    label: "#d0d0d0",
    halo: "#000005",
    isochrone: "#e6e6e6",
    horizon: "#1a1a1a",
    contour: "rgba(255, 255, 255, 0.96)",
    contourHalo: "rgba(0, 0, 8, 0.92)",
    night: "#9fb0d8",
  },
  light: {
    space: "#dfe5ea",
    sphere: "#b4c0ca",
    land: "#e4e0d6",
    coast: "#3c3c44",
    graticule: "#5e6670",
    equator: "#3e444c",
    tropics: "#4e545c",
    border: "#8c8c90",
    country: "#4a4a50",
    city: "#3a3a40",
    label: "#2a2a30",
    halo: "#f6f7f8",
    isochrone: "#26262c",
    horizon: "#c8d0d8",
    contour: "rgba(18, 18, 24, 0.96)",
    contourHalo: "rgba(255, 255, 255, 0.94)",
    night: "#2b3350",
  },
};

// The current palette: starts dark, overwritten in place.
export const palette: Palette = { ...palettes.dark };
export let paletteTheme: Theme = "dark";

export const colourProperties = [
  "background-color",
  "fill-color",
  "line-color",
  "text-color",
  "text-halo-color",
  "circle-color",
  "circle-stroke-color",
] as const;

// What a style needs for the switch: its layers' paint values, read and written by name.
export interface PaintTarget {
  layerIds(): string[];
  getPaint(layer: string, property: string): unknown;
  setPaint(layer: string, property: string, value: string): void;
  setSky(space: string, horizon: string): void;
}

// Applies the palette of a theme: the current palette's colours become the new ones in place, and
// every layer colour that is one of the previous palette's (ignoring case) takes the new colour of
// the same name, whichever part of the page added the layer.
// Where two names share a colour (dark's space and halo, city and label), the property tells them
// apart.
const preferred: Partial<Record<(typeof colourProperties)[number], PaletteName>> = {
  "background-color": "sphere",
  "text-color": "label",
  "text-halo-color": "halo",
  "circle-color": "city",
};

export function switchPalette(theme: Theme, target: PaintTarget | null): void {
  const previous = new Map<string, PaletteName[]>();
  for (const name of paletteNames) {
    const key = palette[name].toLowerCase();
    previous.set(key, [...(previous.get(key) ?? []), name]);
  }
  Object.assign(palette, palettes[theme]);
  paletteTheme = theme;
  if (!target) return;
  for (const layer of target.layerIds()) {
    for (const property of colourProperties) {
      const value = target.getPaint(layer, property);
      if (typeof value !== "string") continue;
      const names = previous.get(value.toLowerCase());
      if (!names) continue;
      const want = preferred[property];
      const name = want && names.includes(want) ? want : names[0];
      target.setPaint(layer, property, palette[name]);
    }
  }
  target.setSky(palette.space, palette.horizon);
}
