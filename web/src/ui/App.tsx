// The root view: the page-wide state, the shell link, the cards, the heads-up display, the side
// panel, the dock and the hash.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent } from "react";
import { errorText, post } from "../api/http";
import { initialView, viewAfterHashChange } from "../hash/setup";
import { writeHash, type LonLat, type View } from "../hash/view";
import { HashWriter } from "../hash/writer";
import { exportAllRoutes } from "../files/export_routes";
import { pageLanguage } from "../i18n/language";
import { translate } from "../i18n/messages";
import type { CoastKey } from "../map/coast";
import type { Earth, EarthFacts } from "../map/earth";
import { useFrameRate } from "../map/frame_rate";
import type { LayerGroup } from "../map/style";
import type { Units } from "../units/units";
import { handleAppEvent, type ShellDialog } from "../shell/app_event";
import { hasAppMenu, inShell, linkShell, macTitleBar, openMakerPage, postMenu } from "../shell/shell";
import type { AppInfo, Settings, UpdateStatus } from "../shell/types";
import { keys, read, write } from "../storage/keys";
import { FirstRunCard, WelcomeCard, ModeChooser } from "./Cards";
import { DownloadsDialog } from "./DownloadsDialog";
import { DownloadsStrip, ForecastBar } from "./Downloads";
import { useFetchStatus } from "./use_downloads";
import { downloadsStrip, firstRun, firstRunWanted, forecastBar } from "../downloads/status_view";
import { Dock } from "./Dock";
import { MainPanel, hudTabsOf, type HudTab } from "./Hud";
import { MapTab } from "./MapTab";
import { MapView } from "./MapView";
import { dispatchKey, type PageKeys } from "./keys";
import { isNarrow } from "./layout";
import { SidePanel, sideTabsOf, type SideTab } from "./SidePanel";
import {
  applyTheme,
  mapTheme,
  nextTheme,
  resolveTheme,
  systemTheme,
  watchSystemTheme,
  type MapMode,
  type Theme,
  type ThemeChoice,
} from "./theme";
import { Toolbar } from "./Toolbar";
import type { MenuEntry } from "./AppMenu";
import { Dialog } from "./Dialog";
import { FieldButtons } from "./FieldButtons";
import { Legends } from "./Legend";
import { ModelsDialog } from "./ModelsDialog";
import { SettingsDialog } from "./SettingsDialog";
import { UpdateDialog } from "./UpdateDialog";
import { HelpDialog } from "./HelpDialog";
import { AcknowledgementsDialog } from "./AcknowledgementsDialog";
import { BeerDialog } from "./BeerDialog";
import type { HelpSection } from "./help_tables";
import { opensByItself } from "../shell/update_flow";
import { TimeControls } from "./TimeControls";
import { TimeRuler } from "./TimeRuler";
import { useFrames, useNow, usePlayer, useRuns } from "./use_forecast";
import { WeatherTab } from "./WeatherTab";
import { Readout } from "./Readout";
import { WeatherTable } from "./WeatherTable";
import { useBuoy } from "./use_buoy";
import { QuickRoute, RouterTab } from "./router/RouterTab";
import { VrButtons } from "./router/ToolbarButtons";
import { pageLab, setLabTimeMover, useLab } from "../lab/page_lab";
import { LabDialogs } from "./lab/LabDialogs";
import { LabTools } from "./lab/LabTools";
import { RouteTab } from "./router/RouteTab";
import { ExportPicker } from "./files/ExportPicker";
import { useRouter } from "./router/use_router";
import { useFollow } from "./game/use_follow";
import { FollowDialog } from "./game/FollowDialog";
import { FleetFinder, FleetHover, FleetMenu } from "./game/FleetParts";
import { useFleet } from "./game/use_fleet";
import { useAlarm } from "./game/use_alarm";
import { AlarmChip, AlarmPanel } from "./game/Alarm";
import { fleetStart } from "../game/fleet";
import { HeldPopover } from "./router/HeldPopover";
import { useHeld } from "./router/use_held";
import { useWays } from "./router/use_ways";
import { canHover, useProjections } from "./router/use_projections";
import { ProjectionsPopover } from "./router/ProjectionsPopover";
import { DayChart } from "./router/DayChart";
import { stateAt } from "../route/answer";
import { startFromPanel, startFromRoute } from "../route/projections";
import { RaceHeader } from "./races/RaceHeader";
import { RacesDialog } from "./races/RacesDialog";
import { useRaces } from "./races/use_races";
import { raceBoats } from "../races/types";
import { PolarTab } from "./polar/PolarTab";
import { SpeedsTab } from "./polar/SpeedsTab";
import { routeWindAt, usePolarView } from "./polar/use_polar_view";
import { byHand, handChanges } from "../game/hand";
import { usePolar } from "../polar/use_polar";
import { useTable } from "../polar/use_table";
import { ImportedList } from "./files/ImportedList";
import { RoutesList } from "./router/RoutesList";
import { MapMenu, useMapMenu } from "./router/MapMenu";
import { useRouteClicks } from "./router/use_route_clicks";
import { useRoutePins } from "./router/use_route_pins";
import { useImports } from "./files/use_imports";
import { gameBlend } from "../weather/blend";
import { clickField, disabledReason, fieldFor, fieldKinds, shownFields, type FieldKind } from "../weather/fields";
import type { WeatherLayers } from "../weather/layers";
import { rainNote } from "../weather/legend";
import { runLabel } from "../weather/run_label";
import { credits, nextModel, parseCycle, runEnd, shortName, shownRun } from "../weather/runs";
import { runsTable } from "../weather/runs_table";
import { blendBar } from "../weather/blend_bar";
import { passText } from "../downloads/pass_text";
import { clampToRun, floorMinute, nextSpeed, stepTime } from "../weather/time";

type Mode = "weather" | "vr";
type Dialogs = Record<ShellDialog | "update", boolean>;
const closedDialogs: Dialogs = { settings: false, update: false, acknowledgements: false, beer: false, downloads: false, help: false };

// The work that later features hang on the root view: exporting the routes.
export const pageHooks: { exportRoutes: () => Promise<void> } = {
  exportRoutes: async () => undefined,
};

export function App() {
  const [mode, setModeState] = useState<Mode | null>(() => read(keys.mode));
  const [app, setApp] = useState<AppInfo | null>(null);
  const [settings, setSettings] = useState<Settings | null>(null);
  const [update, setUpdate] = useState<UpdateStatus | null>(null);
  const [fullscreen, setFullscreen] = useState(false);
  const [dialogs, setDialogs] = useState<Dialogs>(closedDialogs);
  const [pageError, setPageError] = useState<string | null>(null);
  const [themeChoice, setThemeChoice] = useState<ThemeChoice>(() => read(keys.theme));
  const [system, setSystem] = useState<Theme>(systemTheme);
  const [mapMode, setMapMode] = useState<MapMode>(() => read(keys.mapMode));
  const [facts, setFacts] = useState<EarthFacts | null>(null);
  const earth = useRef<Earth | null>(null);
  const hud = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>(() => initialView(window.location.hash));
  const [hudOpen, setHudOpen] = useState(() => read(keys.hudOpen));
  const [hudTab, setHudTab] = useState<HudTab>(() => read(keys.hudTab));
  const [sideOpen, setSideOpen] = useState(() => read(keys.sideOpen));
  const [sideTab, setSideTab] = useState<SideTab>(() => read(keys.sideTab));
  const [detailsMode, setDetailsMode] = useState(() => read(keys.detailsMode));
  const [sideSize, setSideSize] = useState(() => ({ w: read(keys.sideWidth), h: read(keys.sideHeight) }));
  const [narrow, setNarrow] = useState(() => isNarrow(window.innerWidth));

  const vr = mode !== "weather";
  const theme = resolveTheme(themeChoice, system);

  // The forecast: the runs, the shown and compared runs, the time, the player, the game's frames.
  const [playing, setPlaying] = useState(false);
  const [modelsOpen, setModelsOpen] = useState(false);
  const chooseModel = useCallback((id: string) => {
    write(keys.model, id);
    setView((v) => (v.model === id ? v : { ...v, model: id, cmp: v.cmp === id ? null : v.cmp }));
  }, []);
  const chooseCompare = useCallback((id: string | null) => setView((v) => (v.cmp === id ? v : { ...v, cmp: id })), []);
  const forecastEvents = useMemo(
    () => ({
      pageError: (message: string | null, prefix: string) =>
        setPageError((e) => (message !== null ? message : e?.startsWith(prefix) ? null : e)),
      model: chooseModel,
      compare: chooseCompare,
    }),
    [chooseModel, chooseCompare],
  );
  // The runs are asked again at once when the downloads' passes end.
  const [runsAsked, setRunsAsked] = useState(0);
  const fetchState = useFetchStatus(useCallback(() => setRunsAsked((n) => n + 1), []));
  const runs = useRuns(view.model, view.cmp, forecastEvents, runsAsked);
  const { compared, asking } = runs;
  // An answer of the model shown before the last change is no answer for this one.
  const answer = runs.answer && (runs.answer.model ?? "gfs") === view.model ? runs.answer : null;
  const models = answer?.models;
  const run = useMemo(() => shownRun(answer, view.model), [answer, view.model]);
  const comparedRun = useMemo(() => (view.cmp ? shownRun(compared, view.cmp) : null), [compared, view.cmp]);
  const now = useNow();
  const realtime = view.time === "now";
  const time = clampToRun(realtime ? now : (view.time as number), run);
  const gfsVr = vr && view.model === "gfs";
  const blend = useMemo(
    () =>
      gfsVr && answer && answer.loaded.length > 0
        ? gameBlend(
            answer.loaded.map((r) => parseCycle(r.cycle)),
            now,
            answer.gameDelayHours ?? 6,
            answer.gameBlendHours ?? 3,
          )
        : null,
    [gfsVr, answer, now],
  );
  const frames = useFrames(gfsVr, run, answer?.loaded.length ?? 0, view.wstep);
  const setTime = useCallback((t: number) => setView((v) => ({ ...v, time: floorMinute(t) })), []);
  // Realtime off keeps the time shown; on, it follows the clock and stops the player.
  const setRealtime = useCallback(
    (on: boolean) => {
      if (on) setPlaying(false);
      setView((v) => ({ ...v, time: on ? "now" : floorMinute(time) }));
    },
    [time],
  );
  const togglePlay = useCallback(() => {
    if (!run) return;
    if (playing) {
      setPlaying(false);
      setView((v) => (typeof v.time === "number" ? { ...v, time: floorMinute(v.time) } : v));
      return;
    }
    setView((v) => ({ ...v, time: time >= runEnd(run) ? run.cycle : time }));
    setPlaying(true);
  }, [run, playing, time]);
  usePlayer(
    playing,
    run,
    view.speed,
    view.fps,
    (t, ended) => {
      setView((v) => ({ ...v, time: ended ? floorMinute(t) : t }));
      if (ended) setPlaying(false);
    },
    time,
  );
  const modelInfo = models?.find((m) => m.id === view.model);
  const fieldFacts = useMemo(() => ({ run, model: modelInfo, compared: comparedRun !== null }), [run, modelInfo, comparedRun]);
  const shown = useMemo(() => shownFields(view.overlay, view.field, fieldFacts), [view.overlay, view.field, fieldFacts]);
  const reasons = useMemo(
    () => Object.fromEntries(fieldKinds.map((k) => [k, disabledReason(k, fieldFacts, models)])) as Record<FieldKind, string | null>,
    [fieldFacts, models],
  );
  const pickField = useCallback((k: FieldKind) => setView((v) => ({ ...v, ...clickField(v.overlay, v.field, k) })), []);
  useEffect(() => {
    const next = fieldFor(view.field, view.cmp !== null, modelInfo);
    if (next !== view.field) setView((v) => ({ ...v, field: next }));
  }, [view.field, view.cmp, modelInfo]);
  const [windLoading, setWindLoading] = useState(false);
  const label = runLabel({ run, answer, models, blend, asking, downloading: fetchState.passes.length > 0, loadingWind: windLoading });

  // The weather layers join the map once it stands.
  const weather = useRef<WeatherLayers | null>(null);
  const [weatherReady, setWeatherReady] = useState(false);
  useEffect(() => {
    if (!facts || weatherReady || !earth.current) return;
    let gone = false;
    let stopWaiting = (): void => undefined;
    void Promise.all([import("../weather/layers"), import("../map/earth")]).then(([{ WeatherLayers }, { landMask }]) => {
      const e = earth.current;
      if (gone || !e || weather.current) return;
      // The map reports its facts before its style has loaded, and a layer added then throws and
      // left the map without weather: the layers wait for the style.
      const add = (): void => {
        if (gone || weather.current) return;
        const w = new WeatherLayers(setPageError);
        w.onWindLoading = setWindLoading;
        w.addTo(e.map, landMask);
        weather.current = w;
        const handle = (window as unknown as { mrv?: { weather?: WeatherLayers } }).mrv;
        if (handle) handle.weather = w;
        setWeatherReady(true);
      };
      stopWaiting = e.whenStyled(add);
    });
    return () => {
      gone = true;
      stopWaiting();
    };
  }, [facts, weatherReady]);
  useEffect(() => () => weather.current?.dispose(), []);
  useEffect(() => {
    if (!weatherReady) return;
    weather.current?.update({ run, compared: comparedRun, frames, time, lookAhead: playing ? 4 : 1, shown, isobars: view.isobars });
  }, [weatherReady, run, comparedRun, frames, time, playing, shown, view.isobars]);
  const toggleParticles = useCallback(() => setView((v) => ({ ...v, particles: !v.particles })), []);
  useEffect(() => {
    if (!weatherReady) return;
    const velocity = Math.min(3, Math.max(0.2, view.pv));
    const density = Math.min(2, Math.max(0.5, view.pd));
    weather.current?.setParticles({ on: view.particles, velocity, density });
  }, [weatherReady, view.particles, view.pv, view.pd]);
  useEffect(() => {
    if (weatherReady) weather.current?.setGlyphs(view.glyphs);
  }, [weatherReady, view.glyphs]);
  const toggleGlyphs = useCallback((mode: "barbs" | "arrows") => setView((v) => ({ ...v, glyphs: v.glyphs === mode ? "off" : mode })), []);
  useEffect(() => {
    if (weatherReady) weather.current?.setFps(view.fps);
  }, [weatherReady, view.fps]);
  const fps = useFrameRate(facts !== null ? (earth.current?.map ?? null) : null, weatherReady && view.particles);
  useEffect(() => {
    if (weatherReady) weather.current?.setPressureUnit(view.units.pressure);
  }, [weatherReady, view.units.pressure]);
  const lightMap = mapTheme(mapMode, theme) === "light";
  useEffect(() => {
    if (weatherReady) weather.current?.setLight(lightMap);
  }, [weatherReady, lightMap]);
  const coverages = [view.model, view.cmp].flatMap((id) => {
    const c = models?.find((m) => m.id === id)?.coverage;
    return c ? [c] : [];
  });
  const coverageKey = JSON.stringify(coverages);
  useEffect(() => {
    if (weatherReady) weather.current?.setCoverage(coverages);
  }, [weatherReady, coverageKey]);
  useEffect(() => {
    if (!weatherReady) return;
    earth.current?.setSeaOnly(view.clip);
    weather.current?.setSeaOnly(view.clip);
  }, [weatherReady, view.clip]);

  // The races: their dialog waits while a card or the first downloads screen takes the page.
  const [covered, setCovered] = useState(true);
  const races = useRaces({ vr: mode === "vr", view, setView, earth, mapReady: facts !== null, covered, setPageError });
  const game = useFollow({
    vr: mode === "vr",
    view,
    setView,
    earth,
    mapReady: facts !== null,
    now,
    race: races.race,
    passed: races.passed,
  });
  const alarm = useAlarm(mode === "vr", game.link.boat, view.units);
  const counters = game.following ? game.link.boat?.gateGroupCounters : undefined;
  const countersKey = JSON.stringify(counters ?? null);
  const takeCounters = races.takeCounters;
  const countedRace = races.race?.id ?? null;
  // Taken again when they change (the key holds their values) and once the race is known.
  useEffect(() => takeCounters(JSON.parse(countersKey) ?? undefined), [takeCounters, countersKey, countedRace]);
  const markRinging = game.markRinging;
  useEffect(() => markRinging(alarm.state === "ringing"), [markRinging, alarm.state]);
  const fleet = useFleet({
    following: game.following && game.link.boat !== null,
    receivedAt: game.link.boat?.receivedAt ?? null,
    earth,
    mapReady: facts !== null,
  });
  const router = useRouter({
    game: game.following ? game.link.boat : null,
    vr: mode === "vr",
    view,
    setView,
    run,
    now,
    models,
    earth,
    mapReady: facts !== null,
    setPageError,
    race: races.race,
    passed: races.passed,
    time,
  });
  // Opening a route of another race picks that race first.
  const openRoute = useCallback(
    (id: string) => {
      const record = router.records.find((r) => r.id === id);
      const race = typeof record?.setup.race === "string" && record.setup.race ? record.setup.race : null;
      if (record && id !== router.openId && race !== (view.race || null)) {
        const known = races.list?.races.find((r) => r.id === race);
        if (race === null || known) races.pick(known ?? null);
      }
      router.open(id);
    },
    [router, view.race, races],
  );
  // The open route is shown in VR mode when it belongs to the picked race.
  const openRecord = router.records.find((r) => r.id === router.openId) ?? null;
  const openAnswer = router.openAnswer;
  const openShown = mode === "vr" && openAnswer !== null && (openAnswer.race || null) === (view.race || null) ? openAnswer : null;
  // The runs table in VR: the run the open route read, and the run the game's wind is on.
  const routeRun = openShown?.run?.cycle ? parseCycle(openShown.run.cycle) : null;
  const routeLastLead = openShown?.run?.lastLead ?? null;
  const runsVr = useMemo(
    () =>
      vr
        ? {
            route: routeRun !== null && routeLastLead !== null ? { cycle: routeRun, lastLead: routeLastLead } : null,
            gameActive: gfsVr ? (answer?.gameActiveCycle ? parseCycle(answer.gameActiveCycle) : (blend?.active ?? null)) : null,
            delayH: answer?.gameDelayHours ?? 6,
          }
        : null,
    [vr, gfsVr, routeRun, routeLastLead, blend, answer],
  );
  const shownPass = fetchState.passes.find((p) => p.model === view.model) ?? null;
  // What the readout needs of the game: its boat's last report and the run its wind is on.
  const gameFacts = useMemo(
    () =>
      vr
        ? {
            boat: game.link.boat,
            active: answer?.gameActiveCycle ? parseCycle(answer.gameActiveCycle) : (blend?.active ?? null),
            delayH: answer?.gameDelayHours ?? 6,
            blendH: answer?.gameBlendHours ?? 3,
          }
        : null,
    [vr, game.link.boat, answer, blend],
  );
  // The readout following the boat on the open route (not the router following the game).
  const [followBoat, setFollowBoat] = useState(false);
  // The game's boat the router follows: a route computed with autosail leaves its sail changes to
  // the player when that boat sails without it.
  const followedBoat = game.following ? game.link.boat : null;
  const openByHand = openShown !== null && byHand(openShown.options, followedBoat);
  const openHand = useMemo(() => (openShown ? handChanges(openShown, followedBoat) : 0), [openShown, followedBoat]);
  const held = useHeld({
    earth,
    layer: router.held,
    answer: openShown,
    byHand: openByHand,
    following: mode === "vr" && followBoat,
    time,
    iso: view.iso,
    zone: view.units.time,
    gameDelayHours: answer?.gameDelayHours,
    stale: router.stale,
  });
  const ways = useWays({
    earth,
    layer: router.held,
    routeId: openShown ? router.openId : null,
    setup: openRecord?.setup ?? null,
    answer: openShown,
    shown: held.shown,
    alt: view.alt,
    best: view.best,
    units: view.units,
  });

  // The projections towards the pointer, from the open route's boat or the router's start.
  const [hover] = useState(canHover);
  const projectionStart = useMemo(
    () =>
      openShown
        ? startFromRoute(openShown, time)
        : startFromPanel({
            from: view.from,
            dep: view.dep,
            boat: view.boat,
            staminaOff: view.staminaOff,
            model: view.model,
            wstep: view.wstep,
          }),
    [openShown, time, view.from, view.dep, view.boat, view.staminaOff, view.model, view.wstep],
  );
  const projectionsOn = vr && hover && view.projections;
  const projections = useProjections({
    earth,
    mapReady: facts !== null,
    held: router.held,
    active: projectionsOn && router.aim === null,
    start: projectionStart,
  });
  const toggleProjections = useCallback(() => setView((v) => ({ ...v, projections: !v.projections })), []);

  const pins = useRoutePins({
    earth,
    layer: router.held,
    vr: mode === "vr",
    answer: openShown,
    setupVia: openRecord?.setup.via,
    aiming: router.aim !== null,
    followingGame: game.following,
    view,
    passed: races.passed,
    finish: races.race ? [races.race.finish.lon, races.race.finish.lat] : null,
    setView,
    setDest: router.setDest,
  });

  const mapMenu = useMapMenu({
    earth,
    mapReady: facts !== null,
    vr: mode === "vr",
    answer: openShown,
    marks: ways.marks,
    alt: ways.alt,
    isochrones: held.shown,
    openId: openShown ? router.openId : null,
    others: router.others,
    takesMenu: pins.takesMenu,
  });

  const routeClaims = useRouteClicks({
    earth,
    mapReady: facts !== null,
    vr: mode === "vr",
    aiming: router.aim !== null,
    open: openShown?.points ?? null,
    others: router.others,
    boat: held.boat,
    time,
    pins: pins.claims,
    onBoat: () => setFollowBoat((f) => !f),
    // The route's time there, real time stopped, the readout following the boat.
    onTime: (t) => {
      setTime(clampToRun(t, run));
      setFollowBoat(true);
    },
    onOpen: openRoute,
    onOpenFollow: (id) => {
      openRoute(id);
      setFollowBoat(true);
    },
  });
  // A buoy dropped or moved takes the readout; the weather mode leaves the route cursor.
  useEffect(() => {
    if (view.buoy) setFollowBoat(false);
  }, [view.buoy]);
  useEffect(() => {
    if (mode !== "vr") setFollowBoat(false);
  }, [mode]);
  // The game's boat shows its track and, while it is the router's start, takes the readout with it.
  const trackShown = game.trackShown;
  const startIsGame = view.fromIsGame;
  useEffect(() => {
    if (startIsGame) setFollowBoat(trackShown);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [trackShown]);
  const removeBuoy = useBuoy({
    earth,
    mapReady: facts !== null,
    buoy: view.buoy,
    aiming: router.aim !== null,
    claims: (p) => pins.claims(p) !== null || routeClaims(p),
    layersAdded: weatherReady,
    setView,
  });
  const boatAt: LonLat | null =
    mode === "vr" && followBoat ? (held.boat ? [((((held.boat.lon + 180) % 360) + 360) % 360) - 180, held.boat.lat] : view.from) : null;

  // The polar and speeds tabs: asked for only while shown, for a boat of the rules.
  const polarRoute = useMemo(() => routeWindAt(openShown?.points ?? null, time), [openShown, time]);
  const polarView = usePolarView(view, setView, polarRoute);
  const boatList = router.boats;
  const inRules = boatList === null || boatList.boats.some((b) => b.id === view.boat.boat);
  const shownSide = sideOpen && vr ? (sideTabsOf(vr).includes(sideTab) ? sideTab : null) : null;
  const askedBoat = boatList !== null && inRules ? view.boat.boat : null;
  const polar = usePolar(shownSide === "polar" ? askedBoat : null, view.boat.opt, polarView.tws, polarView.curves === "all");
  const speeds = useTable(shownSide === "speeds" ? askedBoat : null, view.boat.opt);
  const toggleSideTab = useCallback(
    (tab: SideTab) => {
      const open = sideOpen && sideTab === tab;
      write(keys.sideOpen, !open);
      setSideOpen(!open);
      if (!open) {
        write(keys.sideTab, tab);
        setSideTab(tab);
      }
    },
    [sideOpen, sideTab],
  );
  const togglePolarTab = useCallback(() => toggleSideTab("polar"), [toggleSideTab]);
  const toggleDayTab = useCallback(() => toggleSideTab("day"), [toggleSideTab]);
  const imports = useImports(earth, facts !== null);
  const rowsProps = {
    locked: game.locked,
    view,
    setView,
    now,
    run,
    aim: router.aim,
    onAim: router.setAim,
    onDest: router.setDest,
    race: {
      race: races.race,
      passed: races.passed,
      onToggle: races.toggle,
      counters,
      onFinish: () => {
        const f = races.race?.finish;
        if (f) setView((v) => ({ ...v, dest: [f.lon, f.lat], destat: null }));
      },
    },
  };

  // The lab: its plugins loaded once, the page's state published to them at every render.
  const lab = useLab();
  useEffect(() => void pageLab.start(), []);
  useEffect(() => {
    setLabTimeMover((t) => {
      setPlaying(false);
      setView((v) => ({ ...v, time: floorMinute(clampToRun(t, run)) }));
    });
  }, [run]);
  const labRace = view.race ? { id: view.race, name: races.race?.name ?? view.race } : null;
  useEffect(() => {
    pageLab.publish({
      race: labRace,
      boat: game.link.boat,
      routes: router.records
        .filter((r) => (r.setup.race ?? null) === (view.race ?? null))
        .map(({ id, name, color }) => ({ id, name, color })),
      openRoute: openRecord
        ? {
            id: openRecord.id,
            serverId: openAnswer?.id ?? null,
            request: openRecord.setup,
            response: openAnswer,
            model: openRecord.model,
            cycle: openRecord.cycle,
          }
        : null,
      time: new Date(time).toISOString(),
      theme,
      units: view.units,
      model: view.model,
      cycle: run?.cycleText ?? null,
      boatOptions: openAnswer?.options ?? view.boat.opt,
      mode: vr ? "vr" : "weather",
    });
  });
  const centreOnBoat = useCallback(() => {
    if (view.from) earth.current?.map.easeTo({ center: view.from, duration: 600 });
  }, [view.from]);

  useEffect(() => applyTheme(theme), [theme]);
  useEffect(() => watchSystemTheme(setSystem), []);
  useEffect(() => {
    const resize = (): void => setNarrow(isNarrow(window.innerWidth));
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);

  // An update status the shell pushed is newer than the one asked for at start, whose answer can
  // arrive after it: that answer must not put the older status back.
  const updatePushed = useRef(false);
  const pushUpdate = useCallback((status: UpdateStatus) => {
    updatePushed.current = true;
    setUpdate(status);
  }, []);

  // The shell link, once, cancelled when the page goes.
  useEffect(() => {
    const abort = new AbortController();
    void linkShell(abort.signal, pageLanguage(), (facts) => {
      if (facts.app) {
        setApp(facts.app);
        setFullscreen(facts.app.fullscreen === true);
      }
      if (facts.settings) setSettings(facts.settings);
      if (facts.update && !updatePushed.current) setUpdate(facts.update);
    });
    return () => abort.abort();
  }, []);

  const openDialog = useCallback((d: ShellDialog | "update") => setDialogs((all) => ({ ...all, [d]: true })), []);
  const closeDialog = useCallback((d: ShellDialog | "update") => setDialogs((all) => ({ ...all, [d]: false })), []);
  // The help opens whole (at a section, or at its top) or on one tab's section alone.
  const [help, setHelp] = useState<{ at: HelpSection | null; only: HelpSection | null }>({ at: null, only: null });
  const openHelp = useCallback(
    (at: HelpSection | null = null, only: HelpSection | null = null) => {
      setHelp({ at, only });
      openDialog("help");
    },
    [openDialog],
  );
  useEffect(() => {
    pageHooks.exportRoutes = async () => {
      await exportAllRoutes(app?.platform);
    };
  }, [app]);
  const exportRoutes = useCallback(() => {
    pageHooks.exportRoutes().catch((e) => setPageError(translate("app.routesNotExported", { message: errorText(e) })));
  }, []);

  useEffect(() => {
    const listener = (event: Event): void =>
      handleAppEvent((event as CustomEvent).detail, {
        open: (d) => (d === "help" ? openHelp() : openDialog(d)),
        exportRoutes,
        update: pushUpdate,
        fullscreen: setFullscreen,
      });
    window.addEventListener("mrv:app", listener);
    return () => window.removeEventListener("mrv:app", listener);
  }, [openDialog, openHelp, exportRoutes, pushUpdate]);

  // The hash: written as the view changes, read again when the user edits the address.
  const writer = useRef<HashWriter | null>(null);
  useEffect(() => {
    writer.current = new HashWriter();
    return () => writer.current?.dispose();
  }, []);
  const hashText = useMemo(() => writeHash(view), [view]);
  useEffect(() => writer.current?.offer(hashText), [hashText]);
  useEffect(() => {
    const changed = (): void => setView((v) => viewAfterHashChange(v, window.location.hash));
    window.addEventListener("hashchange", changed);
    return () => window.removeEventListener("hashchange", changed);
  }, []);

  const chooseMode = useCallback((next: Mode) => {
    write(keys.mode, next);
    setModeState(next);
    if (next === "weather") setSideTab((t) => (t === "weather" ? t : "weather"));
    else setSideTab((t) => (sideTabsOf(true).includes(t) ? t : "route"));
  }, []);

  // The map's view and choices: the hash carries them, storage keeps the units, coast and rate.
  const visible = useMemo<Record<LayerGroup, boolean>>(
    () => ({ graticule: view.graticule, cities: view.cities, countries: view.countries }),
    [view.graticule, view.cities, view.countries],
  );
  const center = view.center;
  const onMoveEnd = useCallback((c: { lon: number; lat: number; zoom: number }) => {
    setView((v) => (v.center.lon === c.lon && v.center.lat === c.lat && v.center.zoom === c.zoom ? v : { ...v, center: c }));
  }, []);
  const toggleProjection = useCallback(() => setView((v) => ({ ...v, proj: v.proj === "globe" ? "mercator" : "globe" })), []);
  const chooseMapMode = useCallback((m: MapMode) => {
    write(keys.mapMode, m);
    setMapMode(m);
  }, []);
  const chooseUnits = useCallback((u: Units) => {
    write(keys.units, u);
    setView((v) => ({ ...v, units: u }));
  }, []);
  const chooseCoast = useCallback((k: CoastKey) => {
    write(keys.coast, k);
    setView((v) => ({ ...v, coast: k }));
    earth.current?.setCoast(k);
  }, []);
  const chooseFps = useCallback((f: 30 | 60 | null) => {
    write(keys.fps, f);
    setView((v) => ({ ...v, fps: f }));
  }, []);

  const cycleTheme = useCallback(() => {
    setThemeChoice((c) => {
      const n = nextTheme(c);
      write(keys.theme, n);
      return n;
    });
  }, []);

  const toggleSide = useCallback(() => {
    setSideOpen((open) => {
      write(keys.sideOpen, !open);
      return !open;
    });
  }, []);

  const openHudTab = useCallback((t: HudTab) => {
    write(keys.hudOpen, true);
    write(keys.hudTab, t);
    setHudOpen(true);
    setHudTab(t);
  }, []);
  const closeHud = useCallback(() => {
    write(keys.hudOpen, false);
    setHudOpen(false);
  }, []);

  const menu = useCallback(
    (entry: MenuEntry) => {
      const ids: Partial<Record<MenuEntry, string>> = {
        dataFolder: "data-folder",
        logFolder: "log-folder",
        reportProblem: "report-problem",
        copyLog: "copy-log",
        checkUpdates: "check-updates",
        about: "about",
      };
      const id = ids[entry];
      if (id) return postMenu(id);
      if (entry === "help") return openHelp();
      if (entry === "settings" || entry === "downloads" || entry === "acknowledgements") return openDialog(entry);
      if (entry === "beer") return openDialog("beer");
      if (entry === "exportRoutes") return exportRoutes();
      if (entry === "feedback") return openMakerPage("feedback", app?.platform);
      if (entry === "reload") window.location.reload();
    },
    [app, openDialog, openHelp, exportRoutes],
  );

  // The welcome card, else the mode chooser, else the first-run card take the page.
  const welcome = app !== null && settings !== null && settings.welcomed === false;
  const chooser = !welcome && mode === null;
  const [firstRunDismissed, setFirstRunDismissed] = useState(false);
  const firstRunShown = !welcome && !chooser && !firstRunDismissed && firstRunWanted(fetchState, answer);
  const firstRunState = firstRun(fetchState, answer);
  useEffect(() => setCovered(welcome || chooser || firstRunShown), [welcome, chooser, firstRunShown]);
  // The land's row stays once shown, to say it is done.
  const [landSeen, setLandSeen] = useState(false);
  useEffect(() => {
    if (firstRunShown && firstRunState.landShown) setLandSeen(true);
  }, [firstRunShown, firstRunState.landShown]);
  const downloadFacts = { fetch: fetchState, answer, model: view.model, models, run, vr, now: Date.now() };
  const bar = forecastBar(downloadFacts);
  const strip = downloadsStrip(downloadFacts);
  const openDownloads = useCallback(() => openDialog("downloads"), [openDialog]);

  // An update found by the check at start opens its dialog once, when the opening cards are gone.
  const updateOpened = useRef(false);
  useEffect(() => {
    const page = { alreadyOpened: updateOpened.current, modeChosen: mode !== null, welcome, firstRun: firstRunShown };
    if (!app || !inShell() || !opensByItself(update, page)) return;
    updateOpened.current = true;
    openDialog("update");
  }, [app, update, mode, welcome, firstRunShown, openDialog]);

  const pageKeys = useMemo<PageKeys>(
    () => ({
      switchMode: () => chooseMode(mode === "weather" ? "vr" : "weather"),
      theme: cycleTheme,
      sidePanel: toggleSide,
      help: () => openHelp(),
      projection: toggleProjection,
      projections: () => {
        if (hover) toggleProjections();
      },
      zoomIn: () => earth.current?.zoomBy(1),
      timeBack3h: () => setTime(stepTime(time, -3, run)),
      timeOn3h: () => setTime(stepTime(time, 3, run)),
      timeBack24h: () => setTime(stepTime(time, -24, run)),
      timeOn24h: () => setTime(stepTime(time, 24, run)),
      play: togglePlay,
      realtime: () => setRealtime(!realtime),
      playSpeed: () => setView((v) => ({ ...v, speed: nextSpeed(v.speed) })),
      nextModel: () => chooseModel(nextModel(view.model, models)),
      overlay: () => setView((v) => ({ ...v, overlay: !v.overlay })),
      particles: toggleParticles,
      barbs: () => toggleGlyphs("barbs"),
      arrows: () => toggleGlyphs("arrows"),
      isobars: () => {
        if (run?.hasMsl === true) setView((v) => ({ ...v, isobars: !v.isobars }));
      },
      fieldWind: () => pickField("wind"),
      fieldTemp: () => pickField("temp"),
      fieldClouds: () => pickField("clouds"),
      fieldRain: () => pickField("rain"),
      fieldPressure: () => pickField("pressure"),
      zoomOut: () => earth.current?.zoomBy(-1),
      polarTab: togglePolarTab,
      dayTab: toggleDayTab,
      route: router.go,
      quickRoute: () => router.setQuickOpen((o) => !o),
      follow: game.toggle,
      fleet: fleet.toggle,
      fleetFinder: game.following && fleet.on ? fleet.openFinder : undefined,
      escape: () => {
        if (alarm.state === "ringing") return alarm.stop();
        if (router.cancel()) return;
        if (followBoat) setFollowBoat(false);
        else removeBuoy();
      },
      races: races.showDialog,
      centre: centreOnBoat,
      panelTab: (index) => {
        const t = hudTabsOf(vr)[index];
        if (!t) return;
        if (hudOpen && hudTab === t) closeHud();
        else openHudTab(t);
      },
    }),
    [
      mode,
      vr,
      hudOpen,
      hudTab,
      chooseMode,
      cycleTheme,
      toggleSide,
      openHelp,
      openHudTab,
      closeHud,
      toggleProjection,
      toggleProjections,
      hover,
      time,
      run,
      setTime,
      togglePlay,
      setRealtime,
      realtime,
      chooseModel,
      view.model,
      models,
      pickField,
      router.go,
      router.setQuickOpen,
      router.cancel,
      followBoat,
      removeBuoy,
      races.showDialog,
      centreOnBoat,
      toggleGlyphs,
      togglePolarTab,
      toggleDayTab,
      game.toggle,
      game.following,
      fleet.toggle,
      fleet.on,
      fleet.openFinder,
      alarm.state,
      alarm.stop,
    ],
  );
  const dialogShown =
    dialogs.help ||
    dialogs.acknowledgements ||
    (dialogs.beer && inShell() && app !== null && app.platform !== "ios") ||
    (dialogs.settings && app !== null && settings !== null) ||
    (dialogs.update && app !== null && update?.available != null);
  useEffect(() => {
    if (welcome || chooser || modelsOpen || firstRunShown || dialogs.downloads || dialogShown) return;
    const listener = (event: KeyboardEvent): void => {
      if (dispatchKey(event, pageKeys, vr)) event.preventDefault();
    };
    window.addEventListener("keydown", listener);
    return () => window.removeEventListener("keydown", listener);
  }, [pageKeys, vr, welcome, chooser, modelsOpen, firstRunShown, dialogs.downloads, dialogShown]);

  const titleBar = macTitleBar(app?.platform, fullscreen);
  // The donation badge is the shell's: a browser on the same computer also gets the app info.
  const beerShown = inShell() && app !== null && app.platform !== "ios";
  const classes = [
    "app",
    vr && alarm.state === "ringing" ? "alarm-ringing" : "",
    narrow ? "vertical" : "",
    sideOpen ? "side-open" : "",
    titleBar ? "app-macos" : "",
    facts?.frame ? "framed" : "",
  ]
    .filter(Boolean)
    .join(" ");
  const shownMapTheme = mapTheme(mapMode, theme);
  const onControl = (event: MouseEvent): boolean => (event.target as Element).closest("button, select, input, label, a, textarea") !== null;
  const drag = (event: PointerEvent): void => {
    if (!titleBar || event.button !== 0 || onControl(event)) return;
    post("/api/app/drag").catch(() => undefined);
  };
  const zoom = (event: MouseEvent): void => {
    if (!titleBar || onControl(event)) return;
    post("/api/app/zoom").catch(() => undefined);
  };
  const sideTabShown = sideTabsOf(vr).includes(sideTab) ? sideTab : sideTabsOf(vr)[0];

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the shell's title bar gestures (drag the window, double-click to zoom it), which the window's own controls also offer.
    <div className={classes} data-mode={mode ?? "none"} data-shell={inShell() ? "yes" : "no"} onPointerDown={drag} onDoubleClick={zoom}>
      {titleBar && <div className="app-titlebar" />}
      <section className="stage" data-map-theme={shownMapTheme} aria-label={translate("app.stage")}>
        <MapView
          earth={earth}
          center={center}
          projection={view.proj}
          theme={shownMapTheme}
          units={view.units}
          storedCoast={view.coast}
          visible={visible}
          facts={facts}
          onFacts={setFacts}
          onMoveEnd={onMoveEnd}
          onError={setPageError}
        />
        {ways.reading && <div className="held-note">{translate("held.reading")}</div>}
        {mapMenu.menu && (
          <MapMenu
            at={mapMenu.menu}
            size={mapMenu.size}
            onClose={mapMenu.close}
            routing={router.routing}
            hasRun={run !== null}
            dest={view.dest}
            departure={view.dep}
            following={game.following}
            boat={view.boat}
            answer={openShown}
            units={view.units}
            routeFromHere={router.routeFromHere}
            sailThis={router.sailThis}
            startHere={(p) => setView((v) => ({ ...v, from: p, fromIsGame: false }))}
            setDest={router.setDest}
            addWaypoint={router.addWaypoint}
            hideRoute={(id) => router.setRouteDrawn(id, false)}
          />
        )}
        {held.map && openShown && (
          <HeldPopover
            map={held.map}
            line={held.line}
            boat={held.boatPopover}
            context={{
              start: Date.parse(openShown.start),
              run: openShown.run,
              modelName: shortName(openShown.run?.model ?? "gfs", models),
              // A kept answer may lack its options (a stand-in, or one from an older program).
              foils: (openShown.options ?? "").includes("f"),
              units: view.units,
              zone: view.units.time,
              ticks: held.ticks,
            }}
            pinned={held.pinned}
            onPin={held.setPinned}
            onEnter={held.stayOpen}
            onLeave={held.closeSoon}
          />
        )}
        {projections && projectionsOn && (
          <ProjectionsPopover shown={projections} start={projectionStart} earth={earth} units={view.units} />
        )}
        <div className="hud" ref={hud}>
          <Toolbar
            mode={mode}
            appMenu={hasAppMenu(app?.platform)}
            onMenu={menu}
            theme={themeChoice}
            onTheme={cycleTheme}
            onMode={chooseMode}
            sideOpen={sideOpen}
            onSide={toggleSide}
            onHelp={() => openHelp()}
            update={app ? update : null}
            onUpdate={() => openDialog("update")}
            beer={beerShown}
            onBeer={() => openDialog("beer")}
            lab={<LabTools tools={lab.tools} />}
            alarm={alarm.state !== "quiet" && alarm.check ? { state: alarm.state, chip: <AlarmChip a={alarm} /> } : null}
          >
            <TimeControls
              time={time}
              zone={view.units.time}
              onTime={(t) => setTime(clampToRun(t, run))}
              label={label}
              loading={asking || windLoading}
              hasRun={run !== null}
              playing={playing}
              onPlay={togglePlay}
              realtime={realtime}
              onRealtime={() => setRealtime(!realtime)}
              speed={view.speed}
              onSpeed={(speed) => setView((v) => ({ ...v, speed }))}
              models={models}
              model={view.model}
              onModel={chooseModel}
              onModelsDialog={() => setModelsOpen(true)}
            />
            {mode === "weather" && (
              <FieldButtons
                pressed={view.overlay ? (view.field === "clouds-rain" ? ["clouds", "rain"] : [view.field]) : []}
                reasons={reasons}
                onField={pickField}
                particles={view.particles}
                onParticles={toggleParticles}
              />
            )}
            {mode === "vr" && (
              <VrButtons
                raceId={view.race}
                raceName={races.race?.name ?? null}
                onRaces={races.showDialog}
                following={game.following}
                gameBoat={game.link.boat !== null}
                followTitle={game.buttonTitle}
                onFollow={game.toggle}
                routing={router.routing}
                canRoute={router.canRoute}
                goTitle={router.goTitle}
                onRoute={router.go}
                quickOpen={router.quickOpen}
                onQuick={() => router.setQuickOpen((o) => !o)}
                quickButton={router.quickButton}
                hasStart={view.from !== null}
                onCentre={centreOnBoat}
                projections={hover ? { on: view.projections, hasStart: projectionStart !== null, onToggle: toggleProjections } : undefined}
                fleet={{ on: fleet.on, count: fleet.count, title: fleet.title, onToggle: fleet.toggle }}
              />
            )}
          </Toolbar>
          {bar && <ForecastBar bar={bar} onOpen={openDownloads} />}
          {mode === "vr" && game.note && (
            <div className={`game-note${game.note.error ? " error" : ""}`} role="status">
              {game.note.text}
            </div>
          )}
          {mode === "vr" && router.quickOpen && (
            <QuickRoute {...rowsProps} style={router.quickStyle} onClose={() => router.setQuickOpen(false)} />
          )}
          <MainPanel vr={vr} open={hudOpen} tab={hudTab} onTab={openHudTab} onClose={closeHud} onHelp={(t) => openHelp(null, t)}>
            {(t) =>
              t === "map" ? (
                <MapTab
                  mapMode={mapMode}
                  onMapMode={chooseMapMode}
                  projection={view.proj}
                  onProjection={(p) => setView((v) => ({ ...v, proj: p }))}
                  visible={visible}
                  onVisible={(g, on) => setView((v) => ({ ...v, [g]: on }))}
                  present={facts?.present ?? null}
                  coast={facts?.coast ?? null}
                  onCoast={chooseCoast}
                  fps={view.fps}
                  onFps={chooseFps}
                  units={view.units}
                  onUnits={chooseUnits}
                />
              ) : t === "weather" ? (
                <WeatherTab
                  models={models}
                  model={view.model}
                  onModel={chooseModel}
                  onModelsDialog={() => setModelsOpen(true)}
                  cmp={view.cmp}
                  onCompare={chooseCompare}
                  rows={
                    answer && run ? runsTable({ answer, model: modelInfo, shown: run.cycle, now, zone: view.units.time, vr: runsVr }) : []
                  }
                  pass={shownPass ? passText(shownPass, Date.now()) : null}
                  blend={blend && gfsVr ? blendBar(blend, answer?.gameWind, view.units.time) : null}
                  clip={view.clip}
                  onClip={(on) => setView((v) => ({ ...v, clip: on }))}
                  pressed={view.overlay ? (view.field === "clouds-rain" ? ["clouds", "rain"] : [view.field]) : []}
                  reasons={reasons}
                  onField={pickField}
                  overlay={view.overlay}
                  onOverlayOff={() => setView((v) => ({ ...v, overlay: false }))}
                  isobars={view.isobars}
                  hasPressure={run?.hasMsl === true}
                  comparedName={view.cmp ? shortName(view.cmp, models) : null}
                  onIsobars={(on) => setView((v) => ({ ...v, isobars: on }))}
                  particles={view.particles}
                  onParticles={toggleParticles}
                  glyphs={view.glyphs}
                  onGlyphs={toggleGlyphs}
                  velocity={Math.min(3, Math.max(0.2, view.pv))}
                  onVelocity={(pv) => setView((v) => ({ ...v, pv }))}
                  density={Math.min(2, Math.max(0.5, view.pd))}
                  onDensity={(pd) => setView((v) => ({ ...v, pd }))}
                />
              ) : t === "router" ? (
                <RouterTab
                  {...rowsProps}
                  boats={router.boats}
                  custom={router.custom}
                  onCustom={router.onCustom}
                  go={{
                    routing: router.routing,
                    canRoute: router.canRoute,
                    title: router.goTitle,
                    liveText: router.liveText,
                    error: router.error,
                    onGo: router.go,
                  }}
                  polar={{ open: sideOpen && sideTab === "polar", onToggle: togglePolarTab }}
                  alarm={alarm}
                  header={
                    <RaceHeader
                      id={view.race}
                      race={races.race}
                      list={races.list}
                      error={races.error}
                      boats={router.boats}
                      units={view.units}
                      onOpen={races.showDialog}
                      player={game.player}
                    />
                  }
                  raceBoats={races.race ? raceBoats(races.race) : null}
                />
              ) : t === "routes" ? (
                <>
                  <RoutesList
                    records={router.records}
                    drawn={router.drawn}
                    openId={router.openId}
                    race={view.race}
                    raceName={(id) => races.list?.races.find((r) => r.id === id)?.name ?? id}
                    iso={{ iso: view.iso, alt: view.alt, best: view.best }}
                    onIso={(change) => setView((v) => ({ ...v, ...change }))}
                    units={view.units}
                    models={models}
                    live={router.live}
                    liveText={router.liveText}
                    onStop={router.stop}
                    onOpen={openRoute}
                    onDraw={router.setRouteDrawn}
                    onDrawAll={router.drawAll}
                    onUndrawRace={router.undrawRace}
                    onMark={router.toggleMark}
                    onDelete={router.remove}
                  />
                  <ImportedList imports={imports} unit={view.units.distance} />
                </>
              ) : null
            }
          </MainPanel>
        </div>
        <Dock
          above={hud}
          strip={<DownloadsStrip strip={strip} onOpen={openDownloads} />}
          app={app}
          pageError={pageError}
          map={facts}
          credits={credits([view.model, view.cmp], models)}
          fps={fps}
          readout={
            <Readout
              earth={earth}
              mapReady={facts !== null}
              buoy={view.buoy}
              boatAt={boatAt}
              time={time}
              playing={playing}
              run={run}
              model={view.model}
              models={models}
              cmp={view.cmp}
              comparedRun={comparedRun}
              units={view.units}
              vr={vr}
              boat={view.boat}
              boatIds={boatList?.boats.map((b) => b.id) ?? null}
              windStep={view.wstep}
              game={gameFacts}
            />
          }
          ruler={run && <TimeRuler run={run} time={time} now={now} zone={view.units.time} onTime={setTime} />}
        />
        <div className="legend-area">
          {!view.overlay && view.isobars && view.glyphs === "off" ? (
            <div className="legend legend-text">{translate("legend.isobars", { step: 4 })}</div>
          ) : (
            <Legends
              kinds={shown.length > 0 ? shown : ["wind"]}
              units={view.units}
              titles={{ diff: view.cmp ? `${shortName(view.cmp, models)} − ${shortName(view.model, models)}` : undefined }}
              tips={{ rain: (run && rainNote(run.model, run.leads)) ?? undefined }}
            />
          )}
        </div>
      </section>
      {sideOpen ? (
        <SidePanel
          vr={vr}
          tab={sideTabShown}
          onTab={(t) => {
            write(keys.sideTab, t);
            setSideTab(t);
          }}
          width={sideSize.w}
          height={sideSize.h}
          onSize={(w, h) => setSideSize({ w, h })}
        >
          {!vr && sideTabShown === "weather" && (
            <WeatherTable
              buoy={view.buoy}
              run={run}
              model={view.model}
              models={models}
              cmp={view.cmp}
              comparedRun={comparedRun}
              units={view.units}
              time={time}
              onTime={(t) => setTime(clampToRun(t, run))}
            />
          )}
          {vr && sideTabShown === "route" && (
            <RouteTab
              records={router.records}
              openId={router.openId}
              answer={openAnswer}
              units={view.units}
              time={time}
              mode={detailsMode}
              onMode={(m) => {
                write(keys.detailsMode, m);
                setDetailsMode(m);
              }}
              onOpen={openRoute}
              onMark={router.toggleMark}
              hand={openHand}
              exporter={
                openShown && openRecord ? (
                  <ExportPicker
                    route={{ answer: openShown, name: openRecord.name, modelName: shortName(openShown.run?.model ?? "gfs", models) }}
                    platform={app?.platform}
                  />
                ) : null
              }
              onRow={(t, lon, lat) => {
                setTime(clampToRun(t, run));
                setFollowBoat(true);
                earth.current?.map.easeTo({ center: [lon, lat], duration: 500 });
              }}
            />
          )}
          {vr && sideTabShown === "day" && (
            <DayChart
              answer={openShown}
              time={time}
              units={view.units}
              onTime={(t) => {
                setTime(clampToRun(t, run));
                if (!openShown) return;
                const s = stateAt(openShown.points, t);
                if (s) earth.current?.map.easeTo({ center: [s.lon, s.lat], duration: 500 });
              }}
            />
          )}
          {vr && sideTabShown === "polar" && (
            <PolarTab list={boatList} boat={view.boat} inRules={inRules} units={view.units} pv={polarView} polar={polar} />
          )}
          {vr && sideTabShown === "speeds" && (
            <SpeedsTab
              list={boatList}
              boat={view.boat}
              inRules={inRules}
              units={view.units}
              pv={polarView}
              table={speeds.table}
              error={speeds.error}
            />
          )}
        </SidePanel>
      ) : (
        <button type="button" className="side-trigger" aria-label={translate("side.open")} onClick={toggleSide}>
          ‹
        </button>
      )}
      {welcome && app && (
        <WelcomeCard dataDir={app.dataDir} onWelcomed={setSettings} onPrivacy={() => openMakerPage("privacy", app.platform)} />
      )}
      {chooser && <ModeChooser onChoose={chooseMode} />}
      {firstRunShown && (
        <FirstRunCard
          state={firstRunState}
          landShown={landSeen || firstRunState.landShown}
          gfsName={shortName("gfs", models)}
          onContinue={() => setFirstRunDismissed(true)}
        />
      )}
      {modelsOpen && (
        <Dialog name="models" title={translate("model.dialogTitle")} onClose={() => setModelsOpen(false)} wide>
          <ModelsDialog models={models ?? []} shown={view.model} now={now} zone={view.units.time} />
        </Dialog>
      )}
      {dialogs.settings && app && settings && (
        <SettingsDialog
          app={app}
          settings={settings}
          onSettings={setSettings}
          onDownloads={() => openDialog("downloads")}
          onClose={() => closeDialog("settings")}
          lab={lab}
        />
      )}
      {dialogs.update && app && update?.available && (
        <UpdateDialog status={update} platform={app.platform} onStatus={pushUpdate} onClose={() => closeDialog("update")} />
      )}
      {dialogs.acknowledgements && <AcknowledgementsDialog platform={app?.platform} onClose={() => closeDialog("acknowledgements")} />}
      {dialogs.beer && beerShown && (
        <BeerDialog onOpenPage={() => openMakerPage("support", app?.platform)} onClose={() => closeDialog("beer")} />
      )}
      {dialogs.help && (
        <HelpDialog
          weatherMode={mode === "weather"}
          platform={app?.platform}
          at={help.at}
          only={help.only}
          onFeedback={() => openMakerPage("feedback", app?.platform)}
          onSettings={
            app && settings && inShell()
              ? () => {
                  closeDialog("help");
                  openDialog("settings");
                }
              : null
          }
          onClose={() => closeDialog("help")}
          lab={lab}
        />
      )}
      {/* Over the settings, which open it. */}
      {dialogs.downloads && (
        <Dialog name="downloads" title={translate("downloads.title")} onClose={() => closeDialog("downloads")} wide outsideCloses>
          <DownloadsDialog
            models={models}
            zone={view.units.time}
            onSettings={
              app
                ? () => {
                    closeDialog("downloads");
                    openDialog("settings");
                  }
                : null
            }
          />
        </Dialog>
      )}
      {vr && <AlarmPanel a={alarm} units={view.units} />}
      {vr && <FleetHover hover={fleet.hover} />}
      {vr && <FleetMenu menu={fleet.menu} onRoute={(b) => router.goFleet(fleetStart(b, Date.now()))} onClose={fleet.closeMenu} />}
      {vr && fleet.finding && <FleetFinder list={fleet.list} onPick={fleet.pick} onClose={fleet.closeFinder} />}
      {vr && game.dialogOpen && (
        <FollowDialog
          link={game.link}
          zone={view.units.time}
          onFollow={game.followFromDialog}
          onInstall={() => openMakerPage("chrome-store", app?.platform)}
          onHelp={() => {
            game.setDialogOpen(false);
            openHelp("game");
          }}
          onClose={() => game.setDialogOpen(false)}
        />
      )}
      {vr && races.open && (
        <RacesDialog
          list={races.list}
          error={races.error}
          boats={router.boats}
          zone={view.units.time}
          onPick={races.pick}
          onClose={() => races.setOpen(false)}
        />
      )}
      <LabDialogs lab={pageLab} dialogs={lab.dialogs} />
      <div
        className="dialogs"
        data-open={Object.entries(dialogs)
          .filter(([, on]) => on)
          .map(([d]) => d)
          .join(" ")}
      />
    </div>
  );
}
