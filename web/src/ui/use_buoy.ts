// The buoy's layer on the map, kept in step with the view's buoy; returns the way to remove it.
import { type Dispatch, type RefObject, type SetStateAction, useCallback, useEffect, useRef, useState } from "react";
import type { LonLat, View } from "../hash/view";
import { BuoyLayer } from "../map/buoy";
import type { Earth } from "../map/earth";

export function useBuoy(c: {
  earth: RefObject<Earth | null>;
  mapReady: boolean;
  buoy: LonLat | null;
  // A click that places a route point is no buoy's click.
  aiming: boolean;
  // A click that falls to a route, a pin or a route's boat is theirs.
  claims: (p: { x: number; y: number }) => boolean;
  // Layers added later go under the buoy.
  layersAdded: boolean;
  setView: Dispatch<SetStateAction<View>>;
}): () => void {
  const layer = useRef<BuoyLayer | null>(null);
  const aiming = useRef(c.aiming);
  aiming.current = c.aiming;
  const claims = useRef(c.claims);
  claims.current = c.claims;
  const { earth, mapReady, setView } = c;
  const [made, setMade] = useState(false);
  useEffect(() => {
    const e = earth.current;
    if (!mapReady || !e) return;
    const map = e.map;
    // The map reports its facts before its style has loaded, and a source added then throws (and
    // took the whole page down on a slow machine): the layer waits for the style.
    const stopWaiting = e.whenStyled(() => {
      if (layer.current) return;
      layer.current = new BuoyLayer(map, {
        canDrop: (e) => !aiming.current && !claims.current(e.point),
        onSet: (p) => setView((v) => ({ ...v, buoy: p })),
        onLand: (lon, lat) => e.landAt(lon, lat),
      });
      setMade(true);
    });
    return () => {
      stopWaiting();
      layer.current?.dispose();
      layer.current = null;
      setMade(false);
    };
  }, [mapReady, earth, setView]);
  useEffect(() => {
    if (made && c.layersAdded && earth.current?.map.getLayer("buoy")) earth.current.map.moveLayer("buoy");
  }, [made, c.layersAdded, earth]);
  useEffect(() => {
    if (made) layer.current?.set(c.buoy);
  }, [c.buoy, made]);
  return useCallback(() => setView((v) => (v.buoy ? { ...v, buoy: null } : v)), [setView]);
}
