// The isobars' levels: every 4 hPa from 1000, every fifth (20 hPa) bold.
export const isobarStep = 4;

// A level's index from 1000 hPa, and whether it is bold (every fifth).
export const isobarIndex = (hpa: number): number => Math.round((hpa - 1000) / isobarStep);
export const isobarBold = (hpa: number): boolean => isobarIndex(hpa) % 5 === 0;
