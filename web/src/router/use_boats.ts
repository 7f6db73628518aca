// The boats list, asked once each time VR mode starts.
import { useEffect, useState } from "react";
import { errorText, getJson } from "../api/http";
import type { BoatsList } from "./boat";

export function useBoats(vr: boolean, failed: (message: string) => void): BoatsList | null {
  const [list, setList] = useState<BoatsList | null>(null);
  useEffect(() => {
    if (!vr) return;
    const abort = new AbortController();
    getJson<BoatsList>("/api/boats", abort.signal).then(setList, (e: unknown) => {
      if (!abort.signal.aborted) failed(errorText(e));
    });
    return () => abort.abort();
  }, [vr, failed]);
  return list;
}
