// The fleet while the router follows the game: asked each time the game's boat comes in, drawn on
// the map, hovered, clicked for its tracks, right-clicked for a route from a boat, found by name.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import { fleetTitle, hoverText, hasTrack, arrived, type FleetBoat } from "../../game/fleet";
import { addFleetLayers, FleetDrawing, fleetBoatAt } from "../../game/fleet_layer";
import { emptyPack, packSize, unpackBoat, type FleetPack } from "../../game/fleet_pack";
import { FleetReader } from "../../game/fleet_reader";
import { HoverStore } from "../router/hover_store";
import type { Earth } from "../../map/earth";
import { keys, read, write } from "../../storage/keys";

export const foundMs = 15_000;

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
  const showing = c.following && on;

  // The boats are kept outside React's state: a new answer draws the map and renders the finder
  // (which reads them), not the whole page; only their count is the page's.
  const [list] = useState(() => new HoverStore<FleetPack>(emptyPack));
  const [count, setCount] = useState(0);
  const [reader] = useState(() => new FleetReader());
  useEffect(() => () => reader.stop(), [reader]);

  const [found, setFound] = useState<string | null>(null);
  const [tracks, setTracks] = useState<ReadonlySet<string>>(new Set());
  const [hover, setHover] = useState<{ x: number; y: number; text: string } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; boat: FleetBoat } | null>(null);
  const [finding, setFinding] = useState(false);

  // What the map is to show, read by the draw whenever the boats, the found one or the tracks change.
  const [layered, setLayered] = useState(false);
  const [drawing] = useState(() => new FleetDrawing());
  const drawn = useRef({ showing, found, tracks, layered });
  drawn.current = { showing, found, tracks, layered };
  const draw = useCallback(() => {
    const map = c.earth.current?.map;
    const d = drawn.current;
    // One empty list while the fleet is not shown, so that nothing is sent for it at each render.
    if (d.layered && map) drawing.draw(map, d.showing ? list.get() : emptyPack, d.found, d.tracks);
  }, [c.earth, drawing, list]);
  useEffect(draw, [draw, layered, showing, found, tracks]);

  useEffect(() => {
    if (!c.following || !c.receivedAt) return;
    // Taken even when a newer boat came in meanwhile: the worker answers that one "the same".
    void reader.read().then((pack) => {
      if (!pack) return;
      list.set(pack);
      setCount(packSize(pack));
      draw();
    });
  }, [c.following, c.receivedAt, list, draw, reader]);

  useEffect(() => {
    const e = c.earth.current;
    if (!c.mapReady || !e) return;
    const map = e.map;
    const stopWaiting = e.whenStyled(() => {
      addFleetLayers(map);
      setLayered(true);
    });
    const boatAt = (p: { x: number; y: number }): FleetBoat | null => {
      // No boat drawn, none to find: the map is not asked.
      const pack = list.get();
      if (!drawn.current.showing || packSize(pack) === 0) return null;
      const id = fleetBoatAt(map, p.x, p.y);
      const at = id === null ? -1 : pack.ids.indexOf(id);
      return at < 0 ? null : unpackBoat(pack, at);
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
      stopWaiting();
      map.off("mousemove", move);
      map.off("click", click);
      map.off("contextmenu", context);
      map.off("movestart", close);
    };
  }, [c.mapReady, c.earth, list]);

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
    if (showing) setFinding(true);
  }, [showing]);
  // The finder searches the boats shown: hidden, they have none to find.
  useEffect(() => {
    if (!showing) setFinding(false);
  }, [showing]);

  return {
    on,
    toggle,
    list,
    count,
    title: fleetTitle(c.following, on, count),
    hover,
    menu,
    closeMenu: () => setMenu(null),
    finding,
    openFinder,
    closeFinder: () => setFinding(false),
    pick,
  };
}
