// The fleet while the router follows the game: asked each time the game's boat comes in, drawn on
// the map, hovered, clicked for its tracks, right-clicked for a route from a boat, found by name.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { fleetOf, fleetTitle, hoverText, hasTrack, arrived, type FleetBoat } from "../../game/fleet";
import { addFleetLayers, fleetBoatAt, setFleet } from "../../game/fleet_layer";
import type { Earth } from "../../map/earth";
import { keys, read, write } from "../../storage/keys";

export const foundMs = 15_000;

async function readFleet(): Promise<FleetBoat[]> {
  try {
    const r = await fetch("/api/game/fleet");
    let body: unknown = null;
    try {
      body = await r.json();
    } catch {
      // Not JSON: no boats.
    }
    return fleetOf(r.status, body);
  } catch {
    return [];
  }
}

const noBoats: FleetBoat[] = [];

export interface FleetContext {
  following: boolean;
  receivedAt: string | null;
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
}

export function useFleet(c: FleetContext) {
  const [on, setOn] = useState(() => read(keys.fleet));
  const toggle = useCallback(() => {
    setOn((o) => {
      write(keys.fleet, !o);
      return !o;
    });
  }, []);

  const [boats, setBoats] = useState<FleetBoat[]>([]);
  useEffect(() => {
    if (!c.following || !c.receivedAt) return;
    let gone = false;
    void readFleet().then((b) => !gone && setBoats(b));
    return () => {
      gone = true;
    };
  }, [c.following, c.receivedAt]);
  // One empty list, so that a page not showing the fleet does not set it (and redraw the map) at
  // every render.
  const shown = c.following && on ? boats : noBoats;

  const [found, setFound] = useState<string | null>(null);
  const [tracks, setTracks] = useState<ReadonlySet<string>>(new Set());
  const [hover, setHover] = useState<{ x: number; y: number; text: string } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; boat: FleetBoat } | null>(null);
  const [finding, setFinding] = useState(false);

  const [layered, setLayered] = useState(false);
  const shownRef = useRef(shown);
  shownRef.current = shown;
  useEffect(() => {
    const map = c.earth.current?.map;
    if (!c.mapReady || !map) return;
    const add = (): void => {
      if (!map.isStyleLoaded()) return;
      map.off("idle", add);
      addFleetLayers(map);
      setLayered(true);
    };
    add();
    map.on("idle", add);
    const boatAt = (p: { x: number; y: number }): FleetBoat | null => {
      const id = fleetBoatAt(map, p.x, p.y);
      return id === null ? null : (shownRef.current.find((b) => b.userId === id) ?? null);
    };
    type At = { point: { x: number; y: number }; originalEvent: MouseEvent };
    // The pointer cursor this layer set, and only that, is taken back: the race's gate marks set
    // it too, on the same mouse moves.
    let pointed = false;
    const move = (e: At): void => {
      const b = boatAt(e.point);
      const canvas = map.getCanvas();
      if (b) {
        canvas.style.cursor = "pointer";
        pointed = true;
        setHover({ x: e.originalEvent.clientX, y: e.originalEvent.clientY, text: hoverText(b) });
      } else {
        if (pointed && canvas.style.cursor === "pointer") canvas.style.cursor = "";
        pointed = false;
        setHover((h) => (h ? null : h));
      }
    };
    const click = (e: { point: { x: number; y: number } }): void => {
      const b = boatAt(e.point);
      if (!b || !hasTrack(b)) return;
      setTracks((t) => {
        const next = new Set(t);
        if (!next.delete(b.userId)) next.add(b.userId);
        return next;
      });
    };
    const context = (e: At & { preventDefault: () => void }): void => {
      const b = boatAt(e.point);
      if (!b || arrived(b)) return;
      e.preventDefault();
      setHover(null);
      setMenu({ x: e.originalEvent.clientX, y: e.originalEvent.clientY, boat: b });
    };
    const close = (): void => setMenu(null);
    map.on("mousemove", move);
    map.on("click", click);
    map.on("contextmenu", context);
    map.on("movestart", close);
    return () => {
      map.off("idle", add);
      map.off("mousemove", move);
      map.off("click", click);
      map.off("contextmenu", context);
      map.off("movestart", close);
    };
  }, [c.mapReady, c.earth]);

  useEffect(() => {
    const map = c.earth.current?.map;
    if (layered && map) setFleet(map, shown, found, tracks);
  }, [layered, shown, found, tracks, c.earth]);

  // The boat picked in the finder: marked a while, the map eased to it.
  useEffect(() => {
    if (found === null) return;
    const timer = window.setTimeout(() => setFound(null), foundMs);
    return () => window.clearTimeout(timer);
  }, [found]);
  const pick = useCallback(
    (b: FleetBoat) => {
      setFinding(false);
      setFound(b.userId);
      const map = c.earth.current?.map;
      map?.easeTo({ center: [b.lon, b.lat], zoom: Math.max(map.getZoom(), 8), duration: 700 });
    },
    [c.earth],
  );
  const openFinder = useCallback(() => {
    if (c.following && on) setFinding(true);
  }, [c.following, on]);

  return {
    on,
    toggle,
    boats: shown,
    count: boats.length,
    title: fleetTitle(c.following, on, boats.length),
    hover,
    menu,
    closeMenu: () => setMenu(null),
    finding,
    openFinder,
    closeFinder: () => setFinding(false),
    pick,
  };
}
