// The open route's programme as the API sails it: asked again whenever the route, the pack, the
// span or the start changes, the pending request aborted; the start follows the displayed time
// once it has settled.
import { useEffect, useRef, useState } from "react";
import { errorText, sendJson } from "../../api/http";
import { translate } from "../../i18n/messages";
import type { RouteAnswer } from "../../route/answer";
import { withHeld } from "../../route/held_copy";
import { programmeBody, programmeStart, startSettleMs, type Pack, type ProgrammeAnswer, type SpanHours } from "../../route/programme";

export interface ProgrammeState {
  asking: boolean;
  error: string | null;
  answer: ProgrammeAnswer | null;
  // The start the shown answer was asked for.
  start: number;
}

export function useProgramme(
  routeId: string,
  setup: Record<string, unknown>,
  route: RouteAnswer,
  time: number,
  pack: Pack,
  hours: SpanHours,
) {
  const routeStart = Date.parse(route.start);
  const target = programmeStart(time, routeStart, Date.parse(route.end));
  const [start, setStart] = useState(target);
  useEffect(() => {
    if (target === start) return;
    const timer = setTimeout(() => setStart(target), startSettleMs);
    return () => clearTimeout(timer);
  }, [target, start]);

  // The setup only matters for a held copy; a new object of the same route asks nothing again.
  const setupRef = useRef(setup);
  setupRef.current = setup;
  const [state, setState] = useState<ProgrammeState>({ asking: true, error: null, answer: null, start });
  useEffect(() => {
    const abort = new AbortController();
    setState((s) => ({ ...s, asking: true, error: null }));
    const body = programmeBody(pack, hours, start, routeStart);
    withHeld(
      routeId,
      setupRef.current,
      route,
      (id) => sendJson<ProgrammeAnswer>("POST", `/api/route/${encodeURIComponent(id)}/program`, body, abort.signal),
      () => undefined,
    ).then(
      (a) => {
        if (abort.signal.aborted) return;
        if (a === null) setState((s) => ({ ...s, asking: false, error: translate("programme.gone") }));
        else setState({ asking: false, error: null, answer: a, start });
      },
      (e: unknown) => {
        if (abort.signal.aborted) return;
        setState((s) => ({ ...s, asking: false, error: errorText(e) }));
      },
    );
    return () => abort.abort();
  }, [routeId, route, routeStart, pack, hours, start]);
  return state;
}
