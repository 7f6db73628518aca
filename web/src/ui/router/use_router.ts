// The router's page-level state: the boats, the custom steps, the aimed map click, the route
// request and its live layer, the saved routes, the quick route panel, and what is kept of them.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type MutableRefObject } from "react";
import { errorText } from "../../api/http";
import { carriedStart } from "../../game/follow";
import type { GameBoat } from "../../game/link";
import type { FleetStart } from "../../game/fleet";
import { parseSteps } from "../../hash/steps";
import type { LonLat, View } from "../../hash/view";
import { translate } from "../../i18n/messages";
import type { Earth } from "../../map/earth";
import { routeBody, type RouteInputs } from "../../router/body";
import { chosenBoat } from "../../router/boat";
import { hasPassed } from "../../router/departure";
import { daysSent, remainingDays } from "../../router/length";
import { liveText } from "../../router/live";
import { RouteLiveLayer } from "../../router/live_layer";
import { recordOf, setupOf } from "../../router/record";
import { listRoutes, readRouteData, routeColour, saveRoute, updateRecord, type RouteRecord } from "../../router/routes_store";
import type { RouteAnswer } from "../../route/answer";
import { HeldRouteLayer } from "../../route/held_layer";
import { rowsOf, type TierRow } from "../../router/tiers_editor";
import { useBoats } from "../../router/use_boats";
import { useRouting } from "../../router/use_routing";
import { insertAt, insertionIndex } from "../../router/via";
import { raceBoats, type Race } from "../../races/types";
import { newId } from "../../storage/ids";
import { keys, read, write } from "../../storage/keys";
import { shortName, type ModelInfo, type Run } from "../../weather/runs";
import type { Aim } from "./Rows";
import { customProblem, presetButtons } from "./SearchSection";

export interface RouterContext {
  vr: boolean;
  view: View;
  setView: (change: (v: View) => View) => void;
  run: Run | null;
  now: number;
  models: ModelInfo[] | undefined;
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  setPageError: (change: (e: string | null) => string | null) => void;
  // The picked race and its passed gates.
  race: Race | null;
  passed: ReadonlySet<number>;
  // The game's boat while the router follows it.
  game: GameBoat | null;
}

const quickWidth = 390;

export function useRouter(c: RouterContext) {
  const { view, setView, setPageError } = c;
  const boatFailed = useCallback((m: string) => setPageError(() => translate("router.boatApi", { message: m })), [setPageError]);
  const boats = useBoats(c.vr, boatFailed);
  const shipBoats = useMemo(() => (c.race ? raceBoats(c.race) : null), [c.race]);
  useEffect(() => {
    if (!boats) return;
    setView((v) => {
      const id = chosenBoat(boats, v.boat.boat, shipBoats);
      return id === v.boat.boat ? v : { ...v, boat: { ...v.boat, boat: id } };
    });
  }, [boats, shipBoats, setView]);
  const passedRef = useRef(c.passed);
  passedRef.current = c.passed;
  const finish = useRef<LonLat | null>(null);
  finish.current = c.race ? [c.race.finish.lon, c.race.finish.lat] : null;

  // The custom editor is on at start when the steps are not one of the four presets.
  const [custom, setCustomRows] = useState<TierRow[] | null>(() =>
    (presetButtons as readonly string[]).includes(view.steps) ? null : rowsOf(parseSteps(view.steps) ?? [[null, 60]]),
  );
  const onCustom = useCallback(
    (rows: TierRow[] | null) => {
      if (rows !== null && custom === null) {
        const last = read(keys.routerCustom) as { steps?: unknown; substep?: unknown } | null;
        const tiers = typeof last?.steps === "string" ? parseSteps(last.steps) : null;
        if (tiers) {
          setCustomRows(rowsOf(tiers));
          const steps = last?.steps as string;
          const substep = last?.substep === 20 ? 20 : 60;
          setView((v) => ({ ...v, steps, substep }));
          return;
        }
      }
      setCustomRows(rows);
    },
    [custom, setView],
  );
  const problem = customProblem(custom);

  // Kept as they change: the boat, the search settings, the last custom steps.
  useEffect(() => write(keys.boat, view.boat), [view.boat]);
  useEffect(() => {
    write(keys.router, {
      steps: view.steps,
      substep: view.substep,
      windStep: view.wstep,
      box: view.box,
      resolution: view.res,
      staminaOff: view.staminaOff,
      night: view.night ? { from: view.night.from, to: view.night.to, orders: view.nightn } : null,
    });
  }, [view.steps, view.substep, view.wstep, view.box, view.res, view.staminaOff, view.night, view.nightn]);
  useEffect(() => {
    if (custom !== null) write(keys.routerCustom, { steps: view.steps, substep: view.substep });
  }, [custom, view.steps, view.substep]);

  // The saved routes: listed at start, a finished one first, open and drawn.
  const [records, setRecords] = useState<RouteRecord[]>([]);
  const answers = useRef(new Map<string, unknown>());
  useEffect(() => {
    listRoutes().then(
      (stored) =>
        setRecords((mine) => [...mine, ...stored.filter((s) => !mine.some((m) => m.id === s.id))].sort((a, b) => b.created - a.created)),
      () => undefined,
    );
  }, []);
  // The open route: its answer from memory, else from the page's database.
  const [openId, setOpenId] = useState<string | null>(() => read(keys.routesOpen));
  const [openAnswer, setOpenAnswer] = useState<RouteAnswer | null>(null);
  useEffect(() => {
    if (!openId) return setOpenAnswer(null);
    const inMemory = answers.current.get(openId);
    if (inMemory) return setOpenAnswer(inMemory as RouteAnswer);
    let gone = false;
    readRouteData(openId).then(
      (a) => {
        if (gone) return;
        if (a) answers.current.set(openId, a);
        setOpenAnswer((a as RouteAnswer | undefined) ?? null);
      },
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, [openId]);
  const pendingSetup = useRef<Record<string, unknown> | null>(null);
  const pendingName = useRef("");
  const open = useCallback((id: string) => {
    write(keys.routesOpen, id);
    setOpenId(id);
  }, []);
  // Marks or unmarks a route, in the list at once and in the database after.
  const toggleMark = useCallback(
    (id: string) => {
      const record = records.find((r) => r.id === id);
      if (!record) return;
      const next = { ...record, marked: !record.marked };
      setRecords((list) => list.map((r) => (r.id === id ? next : r)));
      updateRecord(next).catch((e: unknown) => setPageError(() => translate("router.starNotKept", { message: errorText(e) })));
    },
    [records, setPageError],
  );
  const finished = useCallback(
    (answer: Record<string, unknown>, color: string) => {
      const record = { ...recordOf(answer, newId(), Date.now(), color, pendingSetup.current ?? {}), name: pendingName.current };
      answers.current.set(record.id, answer);
      setRecords((r) => [record, ...r]);
      write(keys.routesOpen, record.id);
      setOpenId(record.id);
      write(keys.routesDrawn, [...read(keys.routesDrawn).filter((id) => id !== record.id), record.id]);
      const t0 = performance.now();
      saveRoute(record, answer).then(
        () => void performance.measure("mrv-route-save", { start: t0 }),
        (e: unknown) => setPageError(() => translate("router.notKept", { message: errorText(e) })),
      );
    },
    [setPageError],
  );
  const failed = useCallback((message: string) => setPageError(() => translate("router.note", { error: message })), [setPageError]);

  // The live layer joins the map once it stands.
  const layer = useRef<RouteLiveLayer | null>(null);
  const [held, setHeld] = useState<HeldRouteLayer | null>(null);
  const progress = useCallback((live: Parameters<RouteLiveLayer["set"]>[0]) => layer.current?.set(live), []);
  const routing = useRouting({ finished, failed, progress });
  useEffect(() => {
    const map = c.earth.current?.map;
    if (!c.mapReady || !map || layer.current) return;
    // The map reports its facts before its style has loaded, and a source added then throws:
    // on a slow machine that threw inside this effect and left the page blank.
    const add = (): void => {
      if (layer.current || !map.isStyleLoaded()) return;
      map.off("idle", add);
      const l = new RouteLiveLayer();
      l.addTo(map);
      layer.current = l;
      // The open route's layers go in after the live ones, which they stack around.
      const h = new HeldRouteLayer();
      h.addTo(map);
      setHeld(h);
      const handle = (window as unknown as { mrv?: Record<string, unknown> }).mrv;
      if (handle) handle.routeLive = l;
    };
    add();
    if (!layer.current) map.on("idle", add);
    return () => {
      map.off("idle", add);
    };
  }, [c.mapReady, c.earth]);

  const canRoute = view.from !== null && view.dest !== null && c.run !== null && problem === null;
  const goTitle = routing.routing
    ? translate("router.goStop")
    : view.from === null || view.dest === null || c.run === null
      ? translate("router.goFirst")
      : translate("router.goRoute", { run: translate("router.newestRun", { model: shortName(view.model, c.models) }) });

  // A route from a fleet boat: its start, sail and tack instead of the panel's, leaving now.
  const launch = useCallback(
    (fleet: FleetStart | null) => {
      if (routing.routing) return routing.stop();
      if (!view.from || !view.dest || problem !== null || !c.run) return;
      const now = Date.now();
      let departure = fleet ? null : view.dep;
      if (!fleet && hasPassed(departure, now)) {
        departure = null;
        setView((v) => ({ ...v, dep: null }));
      }
      const days = daysSent(view.days, remainingDays(c.run, departure, now));
      // A start that is still the game's boat leaves from where the boat is now, not where the
      // game last put it.
      const g = c.game;
      const from = fleet ? fleet.from : g && view.from[0] === g.lon && view.from[1] === g.lat ? carriedStart(g, now) : view.from;
      const inputs: RouteInputs = {
        boat: fleet ? { ...view.boat, sail: fleet.sail, tack: fleet.tack } : view.boat,
        from,
        dest: view.dest,
        days,
        steps: view.steps,
        substep: view.substep,
        wstep: view.wstep,
        box: view.box,
        res: view.res,
        night: view.night,
        nightn: view.nightn,
        staminaOff: view.staminaOff,
        via: view.via,
        passed: c.passed,
        destAfter: view.destat,
        race: view.race,
        departure,
        model: view.model,
        zone: view.units.time,
        now,
      };
      pendingSetup.current = setupOf({ ...inputs, days: view.days });
      if (fleet) pendingSetup.current = { ...pendingSetup.current, fromHere: true, fleetBoat: fleet.fleetBoat };
      pendingName.current = fleet ? `${fleet.fleetBoat.name} · ${shortName(view.model, c.models)}` : "";
      setPageError((e) => (e?.startsWith(translate("router.note", { error: "" })) ? null : e));
      const name = newId();
      routing.start(routeBody(inputs, name), name, routeColour(records));
    },
    [routing, view, problem, c.run, c.passed, c.game, c.models, records, setView, setPageError],
  );
  const go = useCallback(() => launch(null), [launch]);
  const goFleet = useCallback((f: FleetStart) => launch(f), [launch]);

  // The aimed click: the start, the destination (not on land), or a waypoint at its least detour.
  const [aim, setAim] = useState<Aim | null>(null);
  const setDest = useCallback(
    (p: LonLat) => {
      if (c.earth.current?.landAt(p[0], p[1])) return;
      const f = finish.current;
      // Inside a race a destination of the player's own falls into the race's sequence.
      setView((v) => {
        if (!f) return { ...v, dest: p };
        if (Math.abs(p[0] - f[0]) < 0.001 && Math.abs(p[1] - f[1]) < 0.001) return { ...v, dest: p, destat: null };
        return { ...v, dest: p, destat: insertionIndex(p, v.from, f, v.via, passedRef.current) };
      });
    },
    [c.earth, setView],
  );
  const clicked = useRef<(p: LonLat) => void>(() => undefined);
  clicked.current = (p: LonLat) => {
    if (aim === "from") setView((v) => ({ ...v, from: p, fromIsGame: false }));
    else if (aim === "dest") setDest(p);
    else if (aim === "via") {
      setView((v) => {
        const index = insertionIndex(p, v.from, v.dest, v.via, passedRef.current);
        const next = insertAt({ via: v.via, destAfter: v.destat }, index, { lon: p[0], lat: p[1], gate: null });
        return { ...v, via: next.via, destat: next.destAfter };
      });
    }
    if (aim) setAim(null);
  };
  useEffect(() => {
    const map = c.earth.current?.map;
    if (!c.mapReady || !map) return;
    const onClick = (e: { lngLat: { lng: number; lat: number } }): void => clicked.current([e.lngLat.lng, e.lngLat.lat]);
    map.on("click", onClick);
    return () => void map.off("click", onClick);
  }, [c.mapReady, c.earth]);
  useEffect(() => {
    const canvas = c.earth.current?.map.getCanvas();
    if (canvas) canvas.style.cursor = aim ? "crosshair" : "";
  }, [aim, c.earth]);

  // The quick route panel under its toolbar button.
  const [quickOpen, setQuickOpen] = useState(false);
  const quickButton = useRef<HTMLButtonElement>(null);
  const [quickStyle, setQuickStyle] = useState<CSSProperties>({});
  useEffect(() => {
    if (!quickOpen) return;
    const place = (): void => {
      const b = quickButton.current?.getBoundingClientRect();
      const bar = quickButton.current?.closest(".toolbar")?.getBoundingClientRect();
      if (!b || !bar) return;
      const top = bar.bottom + 6;
      if (window.innerWidth <= 640) {
        setQuickStyle({ top, left: bar.left, width: bar.width });
        return;
      }
      const width = Math.min(quickWidth, window.innerWidth - 24);
      const left = Math.min(window.innerWidth - 12 - width, Math.max(12, b.left + b.width / 2 - width / 2));
      setQuickStyle({ top, left, width });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [quickOpen]);
  useEffect(() => {
    if (!c.vr) setQuickOpen(false);
  }, [c.vr]);

  // Whether Escape was taken here; when not, the buoy goes.
  const cancel = useCallback((): boolean => {
    if (aim) {
      setAim(null);
      return true;
    }
    const active = document.activeElement;
    if (active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement) return true;
    if (quickOpen) {
      setQuickOpen(false);
      return true;
    }
    return false;
  }, [aim, quickOpen]);

  const live = routing.live;
  return useMemo(
    () => ({
      boats,
      custom,
      onCustom,
      aim,
      setAim,
      setDest,
      go,
      goFleet,
      canRoute,
      goTitle,
      routing: routing.routing,
      liveText: live ? liveText(live, view.units) : null,
      error: routing.error,
      records,
      openId,
      openAnswer,
      open,
      toggleMark,
      held,
      quickOpen,
      setQuickOpen,
      quickButton,
      quickStyle,
      cancel,
    }),
    [
      boats,
      custom,
      onCustom,
      aim,
      setDest,
      go,
      goFleet,
      canRoute,
      goTitle,
      routing.routing,
      routing.error,
      live,
      view.units,
      records,
      openId,
      openAnswer,
      open,
      toggleMark,
      held,
      quickOpen,
      quickStyle,
      cancel,
    ],
  );
}
