// The readout in the dock: the weather at the pointer, the buoy or the boat at the page's time. It
// follows the pointer on its own, so a pointer move renders only this panel, and only when more
// than the position changes: a move over a place with no wind yet writes its position itself.
import { type RefObject, useEffect, useReducer, useRef, useState } from "react";
import { errorText, getJson } from "../api/http";
import type { LonLat } from "../hash/view";
import { translate } from "../i18n/messages";
import type { Earth } from "../map/earth";
import { gameWindAt, runAhead, signed, windDifference } from "../readout/game";
import { outsideNote, ReadScheduler, type WindAnswer, windPath } from "../readout/read";
import { readoutPoint, type SourceInputs } from "../readout/source";
import { isNight, skyIcons, skyOf, nightIcon } from "../readout/sky";
import { weatherLine, windLine } from "../readout/texts";
import { sailShort } from "../polar/sails";
import { keys, read, write } from "../storage/keys";
import type { BoatChoice } from "../storage/keys";
import type { GameBoat } from "../game/link";
import { cycleShortName, position, weekdayTime } from "../units/formats";
import { showPressure, showSpeed, showTemp } from "../units/show";
import { convertSpeed, unitLabelKey, type Units } from "../units/units";
import { parseCycle, type ModelInfo, type Run, shortName } from "../weather/runs";
import { writeText } from "./write_text";

export interface BoatSpeed {
  name: string;
  legacy?: boolean;
  top: { speed: number; twa: number; sail: string | number; clamped?: boolean };
  bestVmg: { upwind: { vmg: number; twa: number; sail: string | number }; downwind: { vmg: number; twa: number; sail: string | number } };
  penalties: { tack: { seconds: number }; gybe: { seconds: number }; sailChange: { seconds: number } };
  stamina?: number;
}

export interface ReadoutProps {
  earth: RefObject<Earth | null>;
  mapReady: boolean;
  buoy: LonLat | null;
  // The boat on the open route while the readout follows it.
  boatAt?: LonLat | null;
  time: number;
  playing: boolean;
  run: Run | null;
  model: string;
  models: ModelInfo[] | undefined;
  cmp: string | null;
  comparedRun: Run | null;
  units: Units;
  vr: boolean;
  boat: BoatChoice;
  // The boat ids of the rules, null until known.
  boatIds: string[] | null;
  // VR: the wind step of the game's wind (3 unless set).
  windStep?: number;
  // VR: the game boat's last report and the runs' facts of the game's wind.
  game?: GameFacts | null;
  // VR, while the readout follows the boat: the open route's points or the start.
  follow?: SourceInputs["follow"];
}

export interface GameFacts {
  boat: GameBoat | null;
  // The run the game's wind is on now, null when unknown.
  active: number | null;
  delayH: number;
  blendH: number;
}

type Said = { answer: WindAnswer | null; note: string | null; error: string | null };
const nothing: Said = { answer: null, note: null, error: null };

function said(e: unknown, model: ModelInfo | undefined): Said {
  const message = errorText(e);
  const note = outsideNote(message, model, translate);
  return { answer: null, note, error: note ? null : message };
}

const speedPath = (boat: BoatChoice, tws: number): string =>
  `/api/boats/${encodeURIComponent(boat.boat)}/speed?tws=${tws.toFixed(3)}&options=${boat.opt}&stamina=${Math.round(boat.stamina)}`;

const minutes = (s: number): string => `${Math.round(s)} s`;

const whereText = (point: LonLat, form: Units["position"]): string =>
  `${position(point[1], "lat", form)} ${position(point[0], "lon", form)}`;

// What a read asks: the point, the time, the runs and the boat; "" for no read.
function readKeyOf(p: ReadoutProps, point: LonLat | null): string {
  if (!point) return "";
  const boatKey = p.vr ? `${p.boat.boat}/${p.boat.opt}/${p.boat.stamina}/${p.windStep ?? 3}` : "";
  return `${point[0]},${point[1]}|${p.time}|${p.model}|${p.run?.cycleText ?? ""}|${p.cmp ?? ""}|${p.comparedRun?.cycleText ?? ""}|${boatKey}`;
}

export function Readout(p: ReadoutProps) {
  // The pointer's last place, kept out of state: a move that changes only the position writes it
  // into the panel (where) without a render; any render reads the latest place from here.
  const pointer = useRef<LonLat | null>(null);
  const where = useRef<HTMLSpanElement>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [shown, setShown] = useState<Said>(nothing);
  const [compare, setCompare] = useState<Said>(nothing);
  const [boat, setBoat] = useState<{ speed: BoatSpeed | null; tws: number; stale: boolean; error: string | null }>({
    speed: null,
    tws: 0,
    stale: false,
    error: null,
  });
  const [collapsed, setCollapsed] = useState(() => read(keys.readoutCollapsed));
  const [windOpen, setWindOpen] = useState(() => read(keys.readoutWind));
  const [boatOpen, setBoatOpen] = useState(() => read(keys.readoutBoat));

  // The boat the readout follows: on the open route's points, or where the map shows it.
  const follow = p.follow ?? (p.boatAt ? { points: null, start: p.boatAt } : null);
  const place = readoutPoint({ follow, buoy: p.buoy, pointer: pointer.current, time: p.time });
  const source = place?.source ?? null;
  const point = place?.point ?? null;

  // The inputs of the next read, as they are when it runs, the readout's source, and whether the
  // panel shows no wind (a move then changes its position alone).
  const latest = useRef({ p, follow, point, source, bare: false });
  latest.current = { p, follow, point, source, bare: shown === nothing };

  // The pointer's last place on the map: within 85° of latitude and one that projects back.
  useEffect(() => {
    const map = p.earth.current?.map;
    if (!p.mapReady || !map) return;
    const move = (e: { point: { x: number; y: number }; lngLat: { lng: number; lat: number } }): void => {
      const { lng, lat } = e.lngLat;
      if (!Number.isFinite(lat) || Math.abs(lat) > 85) return;
      const back = map.project([lng, lat]);
      if (Math.hypot(back.x - e.point.x, back.y - e.point.y) > 2) return;
      const at: LonLat = [((lng + 540) % 360) - 180, lat];
      pointer.current = at;
      const { p: q, follow: f, source: was, bare } = latest.current;
      // Following the boat or held at the buoy, the pointer's place shows nothing.
      if (readoutPoint({ follow: f, buoy: q.buoy, pointer: at, time: q.time })?.source !== "pointer") return;
      const el = where.current;
      if (was === "pointer" && bare && el) {
        latest.current.point = at;
        const text = whereText(at, q.units.position);
        // The text node itself, kept: React finds its own in place at the next render. Written
        // once the move's listeners have run, so that the views they update are laid out with it
        // in one pass.
        queueMicrotask(() => writeText(el, text));
        const key = readKeyOf(q, at);
        askedKey.current = key;
        ask(key);
        return;
      }
      // A new pointer place has no wind yet: said in the same render as the place.
      if (was === "pointer") setShown(nothing);
      else redraw();
    };
    map.on("mousemove", move);
    return () => void map.off("mousemove", move);
  }, [p.mapReady, p.earth]);

  const scheduler = useRef<ReadScheduler | null>(null);
  // The read's inputs as the readout shows them now, and as the last read was scheduled for.
  const askedKey = useRef("");
  const scheduledKey = useRef("");
  // A read for inputs not yet scheduled: once per change, by a render or by a move.
  const ask = (key: string): void => {
    if (key === scheduledKey.current) return;
    scheduledKey.current = key;
    if (key) scheduler.current?.schedule(latest.current.p.playing);
  };
  useEffect(() => {
    const s = new ReadScheduler((signal) => {
      const { p: q, point: at } = latest.current;
      if (!at) return;
      // An answer for a point or time the readout has left since shows nothing: the pointer moves
      // on before the next read aborts this one.
      const asked = askedKey.current;
      const gone = (): boolean => signal.aborted || askedKey.current !== asked;
      const modelInfo = q.models?.find((m) => m.id === q.model);
      const game = q.vr ? { step: q.windStep ?? 3 } : null;
      void getJson<WindAnswer>(
        windPath({ lat: at[1], lon: at[0], time: q.time, model: q.model, cycle: q.run?.cycle ?? null, game }),
        signal,
      )
        .then((answer) => {
          if (gone()) return;
          setShown({ answer, note: null, error: null });
          setBoat((b) => ({ ...b, stale: b.speed !== null }));
          const boatKnown = q.boatIds?.includes(q.boat.boat) ?? false;
          if (!q.vr || !boatKnown || answer.speedKt === null) return;
          const tws = answer.speedKt;
          getJson<BoatSpeed>(speedPath(q.boat, tws), signal)
            .then((speed) => {
              if (!gone()) setBoat({ speed, tws, stale: false, error: null });
            })
            .catch((e) => {
              if (!gone()) setBoat((b) => ({ ...b, error: translate("readout.boatError", { error: errorText(e) }) }));
            });
        })
        .catch((e) => {
          if (!gone()) setShown(said(e, modelInfo));
        });
      if (q.cmp) {
        const cmpInfo = q.models?.find((m) => m.id === q.cmp);
        getJson<WindAnswer>(windPath({ lat: at[1], lon: at[0], time: q.time, model: q.cmp, cycle: q.comparedRun?.cycle ?? null }), signal)
          .then((answer) => {
            if (!gone()) setCompare({ answer, note: null, error: null });
          })
          .catch((e) => {
            if (!gone()) setCompare(said(e, cmpInfo));
          });
      } else setCompare(nothing);
    });
    scheduler.current = s;
    return () => s.dispose();
  }, []);

  const readKey = readKeyOf(p, point);
  askedKey.current = readKey;
  useEffect(() => ask(readKey), [readKey]);
  // The readout turning to the pointer has no wind for it yet (a move clears it with its place).
  useEffect(() => {
    if (source === "pointer") setShown(nothing);
  }, [source]);

  if (!point) return null;
  const u = p.units;
  const a = shown.answer;
  const modelName = shortName(p.model, p.models);
  const main = a ? windLine(a, u.speed) : null;
  const sky = a ? skyOf(a.cloudPct, a.rainMmH, a.snow) : null;
  const night = a ? isNight(point[1], point[0], p.time) : false;
  const toggle = (): void => {
    write(keys.readoutCollapsed, !collapsed);
    setCollapsed(!collapsed);
  };
  const saidLine = (s: Said): string =>
    s.answer ? (windLine(s.answer, u.speed) ?? "—") : (s.note ?? s.error ?? translate("readout.waiting"));
  const section = (open: boolean, set: (v: boolean) => void, key: typeof keys.readoutWind) => (
    <button
      type="button"
      className="fold"
      onClick={() => {
        write(key, !open);
        set(!open);
      }}
    >
      {translate(open ? "readout.foldSection" : "readout.unfoldSection")}
    </button>
  );
  const sailMark = (s: string | number): string => (typeof s === "number" ? sailShort(s) : s);
  const at = (speed: number, twa: number, sail: string | number, clamped?: boolean): string =>
    `${translate("readout.at", { speed: showSpeed(speed, u.speed, 2), twa: Math.round(twa) })} ${sailMark(sail)}${clamped ? translate("readout.max") : ""}`;
  const gw = p.game ? gameWindAt(p.game.boat, point[1], point[0], p.time) : null;
  const ahead = p.game ? runAhead(a, p.game) : null;
  const diff =
    gw && a && a.speedKt !== null && a.direction !== null ? windDifference({ speedKt: a.speedKt, direction: a.direction }, gw) : null;
  const gameRun = a?.run?.wind === "game" ? a.run : null;
  const lastSegment = gameRun?.segments?.[gameRun.segments.length - 1]?.cycle ?? gameRun?.cycle ?? a?.cycle;
  return (
    <div className="readout panel" data-source={source ?? "none"} data-collapsed={collapsed}>
      <button type="button" className="readout-head" title={translate(collapsed ? "readout.unfold" : "readout.fold")} onClick={toggle}>
        <span
          className="source-icon"
          title={translate(source === "boat" ? "readout.sourceBoat" : source === "buoy" ? "readout.sourceBuoy" : "readout.sourcePointer")}
        >
          {source === "boat" ? "⛵" : source === "buoy" ? "⚓" : "⌖"}
        </span>
        {/* One text child: the pointer's moves rewrite it in place. */}
        <span className="where" ref={where}>
          {whereText(point, u.position)}
        </span>
        <span className={shown.note ? "what note" : shown.error ? "what error" : "what"}>
          {main ?? shown.note ?? shown.error ?? translate("readout.waiting")}
        </span>
      </button>
      {p.cmp && (
        <div className="compare-lines" title={translate("readout.compareTip")}>
          <div className="line" data-model={p.model}>
            <span className="name">{modelName}</span> <span>{saidLine(shown)}</span>
          </div>
          <div className="line" data-model={p.cmp}>
            <span className="name">{shortName(p.cmp, p.models)}</span> <span>{saidLine(compare)}</span>
          </div>
        </div>
      )}
      {gw && diff && (
        <div className="game-line" title={translate("readout.gameTip", { at: weekdayTime(gw.at, u.time) })}>
          <span className="name">{translate("readout.game")}</span> {windLine({ speedKt: gw.speedKt, direction: gw.direction }, u.speed)}{" "}
          {translate("readout.ours", {
            speed: `${signed(convertSpeed(diff.speed, u.speed), 1)} ${translate(unitLabelKey(u.speed))}`,
            direction: `${signed(diff.direction, 0)}°`,
          })}
        </div>
      )}
      {collapsed && a && (
        <div className="weather-line" title={translate("readout.weatherTip")}>
          {sky && (
            <span className="sky" title={translate(night ? "sky.night" : `sky.${sky}`)}>
              {night ? nightIcon : skyIcons[sky]}
            </span>
          )}{" "}
          {weatherLine(a, u)}
        </div>
      )}
      {collapsed && ahead && (
        <div
          className="run-ahead"
          title={
            ahead.from !== null && ahead.share !== null
              ? translate("readout.aheadBlendTip", {
                  from: cycleShortName(ahead.from),
                  cycle: cycleShortName(ahead.cycle),
                  share: Math.round(ahead.share * 100),
                  game: cycleShortName(ahead.game),
                  start: weekdayTime(ahead.start, u.time),
                  end: weekdayTime(ahead.end, u.time),
                })
              : translate("readout.aheadTip", {
                  cycle: cycleShortName(ahead.cycle),
                  game: cycleShortName(ahead.game),
                  start: weekdayTime(ahead.start, u.time),
                  end: weekdayTime(ahead.end, u.time),
                })
          }
        >
          {cycleShortName(ahead.cycle)}
        </div>
      )}
      {!collapsed && a && (
        <div className="readout-body">
          <section className="readout-section" data-section="wind">
            <header>
              <span>{translate("readout.wind")}</span>
              {section(windOpen, setWindOpen, keys.readoutWind)}
            </header>
            {windOpen && (
              <dl>
                {a.speedMs !== null && (
                  <>
                    <dt>{translate("readout.speed")}</dt>
                    <dd>{a.speedMs.toFixed(2)} m/s</dd>
                  </>
                )}
                {a.u !== null && a.v !== null && (
                  <>
                    <dt>{translate("readout.uv")}</dt>
                    <dd>
                      {a.u.toFixed(2)}, {a.v.toFixed(2)} m/s
                    </dd>
                  </>
                )}
                <dt>{translate("readout.mslp")}</dt>
                <dd>{a.mslHpa !== null ? showPressure(a.mslHpa, u.pressure) : "—"}</dd>
                {a.cloudPct !== null && (
                  <>
                    <dt>{translate("readout.clouds")}</dt>
                    <dd>{translate("readout.cloud", { n: Math.round(a.cloudPct) })}</dd>
                  </>
                )}
                {a.rainMmH !== null && (
                  <>
                    <dt>{translate("readout.rainRow")}</dt>
                    <dd>{weatherLine({ ...a, tempC: null, cloudPct: null, mslHpa: null }, u)}</dd>
                  </>
                )}
                {a.tempC !== null && (
                  <>
                    <dt>{translate("readout.air")}</dt>
                    <dd>{showTemp(a.tempC, u.temp)}</dd>
                  </>
                )}
                <dt>{translate("readout.run")}</dt>
                <dd className="run-row">
                  {modelName}{" "}
                  {gameRun && a.blend ? (
                    <>
                      {translate("readout.blend", {
                        from: cycleShortName(parseCycle(a.blend.from)),
                        to: cycleShortName(parseCycle(a.blend.to)),
                        share: Math.round(a.blend.share * 100),
                      })}
                      <span className="share-bar" aria-hidden="true">
                        <span style={{ width: `${Math.round(a.blend.share * 100)}%` }} />
                      </span>
                    </>
                  ) : gameRun ? (
                    cycleShortName(parseCycle(lastSegment ?? a.cycle))
                  ) : (
                    <>
                      {cycleShortName(parseCycle(a.cycle))} {translate("readout.lead", { lead: a.leadHours.toFixed(2) })}
                    </>
                  )}
                </dd>
              </dl>
            )}
          </section>
          {p.vr && (boat.speed || boat.error) && (
            <section className="readout-section" data-section="boat" data-stale={boat.stale}>
              <header>
                <span>
                  {boat.speed
                    ? translate("readout.boatTitle", { boat: boat.speed.name, speed: showSpeed(boat.tws, u.speed) }) +
                      (boat.speed.legacy ? translate("readout.legacy") : "")
                    : null}
                </span>
                {section(boatOpen, setBoatOpen, keys.readoutBoat)}
              </header>
              {boat.error && <p className="note error">{boat.error}</p>}
              {boatOpen && boat.speed && (
                <dl>
                  <dt>{translate("readout.top")}</dt>
                  <dd>{at(boat.speed.top.speed, boat.speed.top.twa, boat.speed.top.sail, boat.speed.top.clamped)}</dd>
                  <dt>{translate("readout.vmgUp")}</dt>
                  <dd>{at(boat.speed.bestVmg.upwind.vmg, boat.speed.bestVmg.upwind.twa, boat.speed.bestVmg.upwind.sail)}</dd>
                  <dt>{translate("readout.vmgDown")}</dt>
                  <dd>{at(boat.speed.bestVmg.downwind.vmg, boat.speed.bestVmg.downwind.twa, boat.speed.bestVmg.downwind.sail)}</dd>
                  <dt>{translate("readout.penalties")}</dt>
                  <dd>
                    {translate("readout.penaltyLine", {
                      tack: minutes(boat.speed.penalties.tack.seconds),
                      gybe: minutes(boat.speed.penalties.gybe.seconds),
                      sail: minutes(boat.speed.penalties.sailChange.seconds),
                    })}
                    {boat.speed.stamina !== undefined ? translate("readout.stamina", { n: Math.round(boat.speed.stamina) }) : ""}
                  </dd>
                </dl>
              )}
            </section>
          )}
        </div>
      )}
    </div>
  );
}
