// The sizes of the side panel: beside the map a width, in the narrow layout (640 px and under) a
// height under the map.
export const narrowWidth = 640;
export const sideFirstWidth = 420;
export const sideMinWidth = 280;
export const sideMinHeight = 160;
export const sideFirstHeightShare = 0.45;

export const isNarrow = (windowWidth: number): boolean => windowWidth <= narrowWidth;

export const sideMaxWidth = (windowWidth: number): number => Math.max(sideMinWidth, 0.7 * windowWidth);
export const sideMaxHeight = (windowHeight: number): number => Math.max(sideMinHeight, 0.8 * windowHeight);

export function clampSideWidth(width: number, windowWidth: number): number {
  return Math.max(sideMinWidth, Math.min(width, sideMaxWidth(windowWidth)));
}

export function clampSideHeight(height: number, windowHeight: number): number {
  return Math.max(sideMinHeight, Math.min(height, sideMaxHeight(windowHeight)));
}

export function firstSideHeight(windowHeight: number): number {
  return clampSideHeight(sideFirstHeightShare * windowHeight, windowHeight);
}

// The divider's answer to a key: left or up widens, right or down narrows; 24 px, 96 with Shift.
export function dividerStep(key: string, shift: boolean): number | null {
  const size = shift ? 96 : 24;
  if (key === "ArrowLeft" || key === "ArrowUp") return size;
  if (key === "ArrowRight" || key === "ArrowDown") return -size;
  return null;
}
