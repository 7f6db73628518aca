// The seven sails' colours and short codes by id, as the map, the chart and the table draw them.

const colours = ["#c98500", "#199e70", "#008300", "#d55181", "#3987e5", "#e66767", "#d95926"];
const shortCodes = ["J", "S", "SS", "LJ", "C0", "HG", "LG"];

// An id outside 1 to 7 is taken to the nearest of them.
const indexOf = (id: number): number => Math.min(6, Math.max(0, Math.round(Number.isFinite(id) ? id : 1) - 1));

export const sailColour = (id: number): string => colours[indexOf(id)];
export const sailShort = (id: number): string => shortCodes[indexOf(id)];

// The WCAG relative luminance of a #rrggbb colour.
export function luminance(hex: string): number {
  const channel = (i: number): number => {
    const c = Number.parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

// Black type on a light colour, white on a dark one.
export const inkOn = (hex: string): string => (luminance(hex) > 0.3 ? "#000" : "#fff");
