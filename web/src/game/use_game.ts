// Reads the game's boat from the API while in VR mode: at once, every 10 s and whenever the page
// comes back into view.
import { useEffect, useState } from "react";
import { linkOf, noGame, type GameLink } from "./link";

export const boatEvery = 10_000;
// While the "Follow the game" dialog is open, so that its checks turn as soon as things change.
export const boatEveryDialog = 3_000;

async function readLink(): Promise<GameLink> {
  try {
    const r = await fetch("/api/game/boat");
    let body: unknown = null;
    try {
      body = await r.json();
    } catch {
      // Not JSON: no game link.
    }
    return linkOf(r.status, body);
  } catch {
    return noGame;
  }
}

export function useGameLink(vr: boolean, dialogOpen = false): GameLink {
  const [link, setLink] = useState<GameLink>(noGame);
  useEffect(() => {
    if (!vr) return setLink(noGame);
    let gone = false;
    const ask = (): void => {
      void readLink().then((l) => !gone && setLink(l));
    };
    ask();
    const timer = window.setInterval(ask, dialogOpen ? boatEveryDialog : boatEvery);
    const visible = (): void => {
      if (document.visibilityState === "visible") ask();
    };
    document.addEventListener("visibilitychange", visible);
    return () => {
      gone = true;
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", visible);
    };
  }, [vr, dialogOpen]);
  return link;
}

export interface TrackPoint {
  // Milliseconds since 1970, as the game stamps its points.
  ts: number;
  lat: number;
  lon: number;
  tag?: string;
}

// The game's own track, asked again each time the calculation changes.
export function useGameTrack(on: boolean, calcTime: string | null): TrackPoint[] | null {
  const [points, setPoints] = useState<TrackPoint[] | null>(null);
  useEffect(() => {
    if (!on || !calcTime) return setPoints(null);
    let gone = false;
    fetch("/api/game/track")
      .then((r) => (r.ok ? r.json() : null))
      .then(
        (t: { on?: boolean; race?: string; points?: TrackPoint[] } | null) => {
          if (gone) return;
          setPoints(t?.on && t.race && Array.isArray(t.points) ? t.points : null);
        },
        () => !gone && setPoints(null),
      );
    return () => {
      gone = true;
    };
  }, [on, calcTime]);
  return points;
}
