// The map info's frame rate: the map's renders counted, and reported every second or more while
// the particles run (without them the map draws only when it moves, and reads "idle").
import type { Map as MapLibreMap } from "maplibre-gl";
import { useEffect, useState } from "react";

export const frameRateEveryMs = 1000;

export function useFrameRate(map: MapLibreMap | null, running: boolean): number {
  const [fps, setFps] = useState(0);
  useEffect(() => {
    setFps(0);
    if (!map || !running) return;
    let frames = 0;
    let since = performance.now();
    let last = since;
    // Reported at a frame once a second or more has passed, so that a slow map still shows its
    // rate; with no frame for two periods it reads idle.
    const count = (): void => {
      frames++;
      const now = performance.now();
      last = now;
      if (now - since < frameRateEveryMs) return;
      setFps(Math.max(1, Math.round((frames * 1000) / (now - since))));
      frames = 0;
      since = now;
    };
    map.on("render", count);
    const timer = setInterval(() => {
      const now = performance.now();
      if (now - last <= 2 * frameRateEveryMs) return;
      setFps(0);
      frames = 0;
      since = now;
    }, frameRateEveryMs);
    return () => {
      map.off("render", count);
      clearInterval(timer);
    };
  }, [map, running]);
  return fps;
}
