// The boats list, asked once each time VR mode starts; a failure is reported and asked again 30 s
// later, and the report is taken back (null) once the list answers.
import { useEffect, useState } from "react";
import { errorText, getJson } from "../api/http";
import type { BoatsList } from "./boat";

export const boatsRetryMs = 30_000;

export function useBoats(vr: boolean, report: (message: string | null) => void): BoatsList | null {
  const [list, setList] = useState<BoatsList | null>(null);
  useEffect(() => {
    if (!vr) return;
    const abort = new AbortController();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = (): void => {
      getJson<BoatsList>("/api/boats", abort.signal).then(
        (l) => {
          setList(l);
          report(null);
        },
        (e: unknown) => {
          if (abort.signal.aborted) return;
          report(errorText(e));
          timer = setTimeout(ask, boatsRetryMs);
        },
      );
    };
    ask();
    return () => {
      abort.abort();
      clearTimeout(timer);
    };
  }, [vr, report]);
  return list;
}
