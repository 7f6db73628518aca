// The buoy's layer on the map, kept in step with the view's buoy; returns the way to remove it.
import { type Dispatch, type RefObject, type SetStateAction, useCallback, useEffect, useRef } from "react";
import type { LonLat, View } from "../hash/view";
import { BuoyLayer } from "../map/buoy";
import type { Earth } from "../map/earth";

export function useBuoy(c: {
  earth: RefObject<Earth | null>;
  mapReady: boolean;
  buoy: LonLat | null;
  // A click that places a route point is no buoy's click.
  aiming: boolean;
  // Layers added later go under the buoy.
  layersAdded: boolean;
  setView: Dispatch<SetStateAction<View>>;
}): () => void {
  const layer = useRef<BuoyLayer | null>(null);
  const aiming = useRef(c.aiming);
  aiming.current = c.aiming;
  const { earth, mapReady, setView } = c;
  useEffect(() => {
    const e = earth.current;
    if (!mapReady || !e) return;
    const l = new BuoyLayer(e.map, {
      canDrop: () => !aiming.current,
      onSet: (p) => setView((v) => ({ ...v, buoy: p })),
      onLand: (lon, lat) => e.landAt(lon, lat),
    });
    layer.current = l;
    return () => {
      l.dispose();
      layer.current = null;
    };
  }, [mapReady, earth, setView]);
  useEffect(() => {
    if (c.layersAdded && earth.current?.map.getLayer("buoy")) earth.current.map.moveLayer("buoy");
  }, [c.layersAdded, earth]);
  useEffect(() => {
    layer.current?.set(c.buoy);
  }, [c.buoy, mapReady]);
  return useCallback(() => setView((v) => (v.buoy ? { ...v, buoy: null } : v)), [setView]);
}
