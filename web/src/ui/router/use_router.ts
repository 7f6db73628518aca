// The router's page-level state: the boats, the custom steps, the aimed map click, the route
// request and its live layer, the saved routes, the quick route panel, and what is kept of them.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type MutableRefObject } from "react";
import { errorText } from "../../api/http";
import { carriedStart } from "../../game/follow";
import type { FleetStart } from "../../game/fleet";
import type { GameBoat } from "../../game/link";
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
import { recordOf, setupOf, viewOfSetup } from "../../router/record";
import { fromPointBoat, sailThisRoute, type MenuPoint } from "../../router/variants";
import { deselectAll, knownIds, raceOf } from "../../router/routes_list";
import { changedInputs, newerRunIn } from "../../route/stale";
import {
  deleteRoute,
  keepRoute,
  listRoutes,
  readRouteData,
  routeColour,
  updateRecord,
  warmRouteSaver,
  type RouteRecord,
} from "../../router/routes_store";
import type { RouteAnswer } from "../../route/answer";
import { HeldRouteLayer } from "../../route/held_layer";
import { otherRouteLines } from "../../route/features";
import { rowsOf, type TierRow } from "../../router/tiers_editor";
import { useBoats } from "../../router/use_boats";
import { useRouting } from "../../router/use_routing";
import { insertAt, insertionIndex, openRouteIndex } from "../../router/via";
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
  // The displayed time, for the other routes' boats.
  time: number;
}

const quickWidth = 390;

// The router's inputs as the view holds them, at the panel's departure.
function inputsOf(v: View, passed: ReadonlySet<number>, now: number): RouteInputs {
  return {
    boat: v.boat,
    from: v.from ?? [0, 0],
    dest: v.dest ?? [0, 0],
    days: typeof v.days === "number" ? v.days : 5,
    steps: v.steps,
    substep: v.substep,
    wstep: v.wstep,
    box: v.box,
    res: v.res,
    night: v.night,
    nightn: v.nightn,
    staminaOff: v.staminaOff,
    via: v.via,
    passed,
    destAfter: v.destat,
    race: v.race,
    departure: v.dep,
    model: v.model,
    zone: v.units.time,
    now,
  };
}

// The gates a saved setup had passed.
function passedOfSetup(setup: Record<string, unknown>): Set<number> {
  const via = Array.isArray(setup.via) ? (setup.via as { gate?: unknown; passed?: unknown }[]) : [];
  return new Set(via.filter((w) => w.passed === true && typeof w.gate === "number").map((w) => w.gate as number));
}

export function useRouter(c: RouterContext) {
  const { view, setView, setPageError } = c;
  const boatReport = useCallback(
    (m: string | null) => {
      const prefix = translate("router.boatApi", { message: "" });
      setPageError((e) => (m !== null ? translate("router.boatApi", { message: m }) : e?.startsWith(prefix) ? null : e));
    },
    [setPageError],
  );
  const boats = useBoats(c.vr, boatReport);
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

  // The saved routes: listed at start (merged with those made meanwhile), a finished one first,
  // open and drawn. Answers are read lazily, for the drawn routes of the race and the open one.
  const [records, setRecords] = useState<RouteRecord[]>([]);
  const recordsRef = useRef(records);
  recordsRef.current = records;
  const answers = useRef(new Map<string, unknown>());
  const reading = useRef(new Set<string>());
  const [answersRead, setAnswersRead] = useState(0);
  const [listedOnce, setListedOnce] = useState(false);
  // A storage error stands while shown: the answers of the page's life are then all it has.
  const [storeFailed, setStoreFailed] = useState(false);
  const storeError = useCallback(
    (key: string, e: unknown) => {
      setStoreFailed(true);
      setPageError(() => translate(key, { message: errorText(e) }));
    },
    [setPageError],
  );
  useEffect(() => {
    listRoutes().then(
      (stored) => {
        setRecords((mine) => [...mine, ...stored.filter((s) => !mine.some((m) => m.id === s.id))].sort((a, b) => b.created - a.created));
        setListedOnce(true);
      },
      (e: unknown) => storeError("routes.notKeptAll", e),
    );
  }, [storeError]);
  const [drawn, setDrawnIds] = useState<string[]>(() => read(keys.routesDrawn));
  const setDrawn = useCallback((change: (d: string[]) => string[]) => {
    setDrawnIds((d) => {
      const next = change(d);
      if (next !== d) write(keys.routesDrawn, next);
      return next;
    });
  }, []);
  const [openId, setOpenIdState] = useState<string | null>(() => read(keys.routesOpen));
  const setOpenId = useCallback((id: string | null) => {
    write(keys.routesOpen, id);
    setOpenIdState(id);
  }, []);
  // Once the list is known, ids that no record holds go.
  useEffect(() => {
    if (!listedOnce) return;
    const list = recordsRef.current;
    setDrawn((d) => (knownIds(d, list).length === d.length ? d : knownIds(d, list)));
    setOpenIdState((id) => {
      if (id === null || list.some((r) => r.id === id)) return id;
      write(keys.routesOpen, null);
      return null;
    });
  }, [listedOnce, setDrawn]);
  const scopeRace = view.race || null;
  useEffect(() => {
    if (!listedOnce) return;
    const wanted = new Set(drawn.filter((id) => recordsRef.current.some((r) => r.id === id && raceOf(r) === scopeRace)));
    if (openId) wanted.add(openId);
    for (const id of wanted) {
      if (answers.current.has(id) || reading.current.has(id)) continue;
      reading.current.add(id);
      readRouteData(id).then(
        (a) => {
          reading.current.delete(id);
          if (a) {
            answers.current.set(id, a);
            setAnswersRead((n) => n + 1);
            return;
          }
          // Its answer is gone: the route can be neither drawn nor opened.
          setDrawn((d) => d.filter((x) => x !== id));
          setOpenIdState((o) => {
            if (o !== id) return o;
            write(keys.routesOpen, null);
            return null;
          });
        },
        () => reading.current.delete(id),
      );
    }
    if (storeFailed) return;
    for (const id of [...answers.current.keys()]) if (!drawn.includes(id) && id !== openId) answers.current.delete(id);
  }, [listedOnce, drawn, openId, scopeRace, storeFailed, setDrawn]);
  const openAnswer = useMemo(
    () => (openId ? ((answers.current.get(openId) as RouteAnswer | undefined) ?? null) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [openId, answersRead],
  );
  // The other drawn routes of the race, as thin lines.
  const others = useMemo(
    () =>
      records
        .filter((r) => r.id !== openId && drawn.includes(r.id) && raceOf(r) === scopeRace && answers.current.has(r.id))
        .map((r) => ({ id: r.id, color: r.color, points: (answers.current.get(r.id) as RouteAnswer).points ?? [] })),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [records, drawn, openId, scopeRace, answersRead],
  );
  const pendingSetup = useRef<Record<string, unknown> | null>(null);
  const pendingName = useRef("");
  // Opening puts the route's inputs back into the panel; opening the open one closes it.
  const open = useCallback(
    (id: string) => {
      if (id === openId) return setOpenId(null);
      const record = recordsRef.current.find((r) => r.id === id);
      setOpenId(id);
      setDrawn((d) => (d.includes(id) ? d : [...d, id]));
      if (record) setView((v) => viewOfSetup(v, record.setup));
    },
    [openId, setOpenId, setDrawn, setView],
  );
  const setRouteDrawn = useCallback(
    (id: string, on: boolean) => {
      setDrawn((d) => (on ? (d.includes(id) ? d : [...d, id]) : d.filter((x) => x !== id)));
      // Undrawing the open route closes it.
      if (!on && id === openId) setOpenId(null);
    },
    [openId, setOpenId, setDrawn],
  );
  const drawAll = useCallback((ids: string[]) => setDrawn((d) => [...d, ...ids.filter((id) => !d.includes(id))]), [setDrawn]);
  const undrawRace = useCallback(() => {
    const list = recordsRef.current;
    setDrawn((d) => deselectAll(d, list, scopeRace));
    const o = list.find((r) => r.id === openId);
    if (o && raceOf(o) === scopeRace) setOpenId(null);
  }, [openId, scopeRace, setOpenId, setDrawn]);
  // Deleting: from the list, the drawn ids, the open id and memory at once, then from the stores.
  const remove = useCallback(
    (ids: string[]) => {
      const gone = new Set(ids);
      setRecords((list) => list.filter((r) => !gone.has(r.id)));
      setDrawn((d) => d.filter((id) => !gone.has(id)));
      if (openId && gone.has(openId)) setOpenId(null);
      for (const id of ids) {
        answers.current.delete(id);
        deleteRoute(id).catch((e: unknown) => storeError("routes.notDeleted", e));
      }
    },
    [openId, setOpenId, setDrawn, storeError],
  );
  // Marks or unmarks a route, in the list at once and in the database after.
  const toggleMark = useCallback(
    (id: string) => {
      const record = records.find((r) => r.id === id);
      if (!record) return;
      const next = { ...record, marked: !record.marked };
      setRecords((list) => list.map((r) => (r.id === id ? next : r)));
      updateRecord(next).catch((e: unknown) => storeError("router.starNotKept", e));
    },
    [records, storeError],
  );
  const finished = useCallback(
    (answer: Record<string, unknown>, color: string, text: string) => {
      const record = { ...recordOf(answer, newId(), Date.now(), color, pendingSetup.current ?? {}), name: pendingName.current };
      const t0 = performance.now();
      // The answer's text as received: one string to store, where the parsed answer took seconds.
      // Its save goes out before the drawing below, and runs beside it on the saver's thread.
      keepRoute(record, text).then(
        (stored) => void performance.measure("mrv-route-save", { start: t0, end: Math.max(t0, stored) }),
        (e: unknown) => storeError("router.notKept", e),
      );
      answers.current.set(record.id, answer);
      setAnswersRead((n) => n + 1);
      setRecords((r) => [record, ...r]);
      setOpenId(record.id);
      setDrawn((d) => [...d.filter((id) => id !== record.id), record.id]);
    },
    [setOpenId, setDrawn, storeError],
  );
  const failed = useCallback((message: string) => setPageError(() => translate("router.note", { error: message })), [setPageError]);

  // The live layer joins the map once it stands.
  const layer = useRef<RouteLiveLayer | null>(null);
  const [held, setHeld] = useState<HeldRouteLayer | null>(null);
  const progress = useCallback((live: Parameters<RouteLiveLayer["set"]>[0]) => layer.current?.set(live), []);
  const routing = useRouting({ finished, failed, progress });
  useEffect(() => {
    const e = c.earth.current;
    if (!c.mapReady || !e || layer.current) return;
    const map = e.map;
    // The map reports its facts before its style has loaded, and a source added then throws:
    // on a slow machine that threw inside this effect and left the page blank.
    return e.whenStyled(() => {
      if (layer.current) return;
      const l = new RouteLiveLayer();
      l.addTo(map);
      layer.current = l;
      // The open route's layers go in after the live ones, which they stack around.
      const h = new HeldRouteLayer();
      h.addTo(map);
      setHeld(h);
      const handle = (window as unknown as { mrv?: Record<string, unknown> }).mrv;
      if (handle) handle.routeLive = l;
    });
  }, [c.mapReady, c.earth]);

  useEffect(() => held?.setOthers(otherRouteLines(c.vr ? others : [], c.time)), [held, others, c.vr, c.time]);

  // Every route request goes out here: its setup and name kept for the record the answer makes.
  const startWith = useCallback(
    (
      inputs: RouteInputs,
      setupDays: RouteInputs["days"] | "max",
      extra: { fromHere?: boolean; name?: string; cycle?: string | null; setup?: Record<string, unknown> },
    ) => {
      pendingSetup.current = { ...setupOf({ ...inputs, days: setupDays }), ...(extra.fromHere ? { fromHere: true } : {}), ...extra.setup };
      pendingName.current = extra.name ?? "";
      setPageError((e) => (e?.startsWith(translate("router.note", { error: "" })) ? null : e));
      const name = newId();
      const body = routeBody(inputs, name);
      if (extra.cycle) {
        // The run the route read, ahead of the live name that goes last.
        delete body.live;
        body.cycle = extra.cycle;
        body.live = name;
      }
      warmRouteSaver();
      routing.start(body, name, routeColour(recordsRef.current));
      // The route under way takes the map; the finished one opens in its place.
      setOpenId(null);
    },
    [routing, setPageError, setOpenId],
  );

  // The open route is stale once an input it was asked with has changed in the panel.
  const nowSetup = useMemo(() => setupOf({ ...inputsOf(view, c.passed, 0), days: view.days }), [view, c.passed]);
  const openRecord = records.find((r) => r.id === openId) ?? null;
  const stale = openRecord !== null && openAnswer !== null && changedInputs(openRecord.setup, nowSetup).length > 0;
  const newer = newerRunIn(openAnswer?.run, view.model, c.run);

  const canRoute = view.from !== null && view.dest !== null && c.run !== null && problem === null;
  const goTitle = routing.routing
    ? translate("router.goStop")
    : view.from === null || view.dest === null || c.run === null
      ? translate("router.goFirst")
      : translate(newer ? "router.goNewer" : stale ? "router.goStale" : "router.goRoute", {
          run: translate("router.newestRun", { model: shortName(view.model, c.models) }),
        });

  const go = useCallback(() => {
    if (routing.routing) return routing.stop();
    if (!view.from || !view.dest || problem !== null || !c.run) return;
    const now = Date.now();
    let departure = view.dep;
    if (hasPassed(departure, now)) {
      departure = null;
      setView((v) => ({ ...v, dep: null }));
    }
    const days = daysSent(view.days, remainingDays(c.run, departure, now));
    // A start that is still the game's boat leaves from where the boat is now, not where the
    // game last put it.
    const g = c.game;
    const from = g && view.from[0] === g.lon && view.from[1] === g.lat ? carriedStart(g, now) : view.from;
    startWith({ ...inputsOf(view, c.passed, now), from, days, departure }, view.days, {});
  }, [routing, view, problem, c.run, c.passed, c.game, setView, startWith]);

  // A route from a fleet boat: its start, sail and tack instead of the panel's, leaving now.
  const goFleet = useCallback(
    (fleet: FleetStart) => {
      if (routing.routing || !view.dest || problem !== null || !c.run) return;
      const now = Date.now();
      const days = daysSent(view.days, remainingDays(c.run, null, now));
      const boat = { ...view.boat, sail: fleet.sail, tack: fleet.tack };
      startWith({ ...inputsOf(view, c.passed, now), boat, from: fleet.from, days, departure: null }, view.days, {
        fromHere: true,
        name: `${fleet.fleetBoat.name} · ${shortName(view.model, c.models)}`,
        setup: { fleetBoat: fleet.fleetBoat },
      });
    },
    [routing.routing, view, problem, c.run, c.passed, c.models, startWith],
  );

  // The map menu's routes. From a point: there, when the point stands for, with the open route's
  // sail, tack and stamina there when it lies on it.
  const routeFromHere = useCallback(
    (p: MenuPoint) => {
      if (routing.routing || !view.dest || problem !== null || !c.run) return;
      const now = Date.now();
      const departure = p.t ?? view.dep;
      const { boat } = fromPointBoat(view.boat, openAnswer, p);
      if (!c.game)
        setView((v) => ({ ...v, from: [p.lon, p.lat], fromIsGame: false, ...(p.t !== null ? { dep: p.t, depIsGame: false } : {}) }));
      const days = daysSent(view.days, remainingDays(c.run, departure, now));
      startWith({ ...inputsOf(view, c.passed, now), boat, from: [p.lon, p.lat], days, departure }, view.days, { fromHere: true });
    },
    [routing.routing, view, problem, c.run, c.passed, c.game, openAnswer, setView, startWith],
  );
  // Along a best way or an alternative, from the open route's inputs, start and run.
  const sailThis = useCallback(
    (p: { lon: number; lat: number; t: number }, andOn: boolean) => {
      const record = recordsRef.current.find((r) => r.id === openId);
      if (routing.routing || !record || !openAnswer) return;
      const v = viewOfSetup(view, record.setup);
      if (!v.dest) return;
      const s = sailThisRoute({ via: v.via, destAfter: v.destat, dest: v.dest }, v.days, openAnswer, record.name, p, andOn);
      const inputs: RouteInputs = {
        ...inputsOf(v, passedOfSetup(record.setup), Date.now()),
        dest: s.dest,
        via: s.via,
        destAfter: s.destAfter,
        departure: s.departure,
        days: s.days,
        race: openAnswer.race ?? v.race,
      };
      // The panel takes the new inputs, so that the new route is not stale at once.
      const days = v.days;
      setView((now) => viewOfSetup(now, setupOf({ ...inputs, days })));
      startWith(inputs, days, { name: s.name, cycle: s.cycle });
    },
    [routing.routing, openId, openAnswer, view, setView, startWith],
  );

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
        return {
          ...v,
          dest: p,
          destat: openRouteIndex(p, null, v.via, openRef.current) ?? insertionIndex(p, v.from, f, v.via, passedRef.current),
        };
      });
    },
    [c.earth, setView],
  );
  const openRef = useRef<{ via: unknown; answer: RouteAnswer } | null>(null);
  openRef.current = openRecord && openAnswer ? { via: openRecord.setup.via, answer: openAnswer } : null;
  const addWaypoint = useCallback(
    (p: LonLat, t: number | null = null) =>
      setView((v) => {
        const index = openRouteIndex(p, t, v.via, openRef.current) ?? insertionIndex(p, v.from, v.dest, v.via, passedRef.current);
        const next = insertAt({ via: v.via, destAfter: v.destat }, index, { lon: p[0], lat: p[1], gate: null });
        return { ...v, via: next.via, destat: next.destAfter };
      }),
    [setView],
  );
  const clicked = useRef<(p: LonLat) => void>(() => undefined);
  clicked.current = (p: LonLat) => {
    if (aim === "from") setView((v) => ({ ...v, from: p, fromIsGame: false }));
    else if (aim === "dest") setDest(p);
    else if (aim === "via") addWaypoint(p);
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
      drawn,
      others,
      setRouteDrawn,
      drawAll,
      undrawRace,
      remove,
      live,
      stop: routing.stop,
      routeFromHere,
      sailThis,
      addWaypoint,
      stale,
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
      drawn,
      others,
      setRouteDrawn,
      drawAll,
      undrawRace,
      remove,
      routing.stop,
      routeFromHere,
      sailThis,
      addWaypoint,
      stale,
      held,
      quickOpen,
      quickStyle,
      cancel,
    ],
  );
}
