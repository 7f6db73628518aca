// The router's rows: the boat's position, the destination, the waypoints, the length and the
// departure (the quick route panel shows the first four of these too).
import { useState, type ReactNode } from "react";
import type { LonLat, View } from "../../hash/view";
import { translate } from "../../i18n/messages";
import { readDeparture, hasPassed, hourEarlier, hourLater, nowButton, stepDeparture } from "../../router/departure";
import { lengthIndex, lengthOptions, lengthText, remainingDays, storedLength } from "../../router/length";
import { parsePosition } from "../../router/position";
import { chipsOf, clearFree, moveChip, removeAt, type Chip } from "../../router/via";
import { position, shownTime, zoneName } from "../../units/formats";
import type { Run } from "../../weather/runs";
import { gameDisagrees } from "../../races/counters";
import { groupName, raceMarks } from "../../races/marks";
import type { Race } from "../../races/types";
import { CommitField } from "./fields";

export type Aim = "from" | "dest" | "via";
export type SetView = (change: (v: View) => View) => void;

export interface RowsProps {
  view: View;
  setView: SetView;
  now: number;
  run: Run | null;
  aim: Aim | null;
  onAim: (a: Aim | null) => void;
  onDest: (p: LonLat) => void;
  // The picked race's gates for the chips, with their passed state.
  race?: RaceChips;
  // The rows the game sets while the router follows it, with their titles.
  locked?: Locks | null;
}

export interface Locks {
  from: string;
  sail: string;
  tack: string;
  other: string;
  // Whether the game sends the boat's options, which then lock the option buttons.
  options?: boolean;
  // The game's autosail and the page's own flag that routes as if it were on.
  autosail?: { game: boolean; own: boolean; onOwn: () => void };
}

// Rows set by the game are shown but cannot be changed while the router follows it.
export function Locked(p: { title: string | undefined; children: ReactNode }) {
  if (p.title === undefined) return <>{p.children}</>;
  return (
    <fieldset className="locked" disabled title={p.title} data-locked="">
      {p.children}
    </fieldset>
  );
}

export interface RaceChips {
  race: Race | null;
  passed: ReadonlySet<number>;
  onToggle: (group: number) => void;
  // The race's finish put back as the destination.
  onFinish: () => void;
  // The game's gate counters while the router follows it.
  counters?: number[];
}

// What a gate chip's title adds when the game's counters disagree with the player's passed state.
export function gameSentence(race: Race | null, counters: number[] | undefined, group: number, passed: boolean): string {
  const says = gameDisagrees(race, counters, group, passed);
  return says === null ? "" : translate(says === "passed" ? "races.gameCounts" : "races.gameCountsNot");
}

// A gate chip's title: how the route crosses its line, or that it is passed; `game` is what the
// game's own gate counters add when they disagree.
export function gateTitle(n: number, group: number, race: Race | null, passed: boolean, game = ""): string {
  const name = race ? groupName(race, group) : `gate ${group}`;
  if (passed) return translate("races.gatePassed", { n, name }) + game;
  const mark = race ? raceMarks(race).find((m) => m.group === group) : undefined;
  if (!mark) return translate("races.gateUnknown", { n, name }) + game;
  if (mark.side === "any") return translate("races.gateAny", { n, name }) + game;
  return translate("races.gateDue", { n, name, side: mark.side }) + game;
}

export const positionText = (p: LonLat | null, form: View["units"]["position"]): string =>
  p ? `${position(p[1], "lat", form)} ${position(p[0], "lon", form)}` : "";

function AimButton({ aim, target, onAim, title }: { aim: Aim | null; target: Aim; onAim: (a: Aim | null) => void; title: string }) {
  return (
    <button
      type="button"
      className="icon aim"
      aria-label={title}
      aria-pressed={aim === target}
      data-tip={title}
      title={title}
      onClick={() => onAim(aim === target ? null : target)}
    >
      ⌖
    </button>
  );
}

export function PositionRow(p: RowsProps & { target: "from" | "dest" }) {
  const value = p.view[p.target];
  const label = translate(p.target === "from" ? "router.boatAt" : "router.to");
  return (
    <div className="row" data-row={p.target}>
      <span className="row-label">{label}</span>
      <span className={`pin pin-${p.target}`} aria-hidden="true" />
      <AimButton
        aim={p.aim}
        target={p.target}
        onAim={p.onAim}
        title={translate(p.target === "from" ? "router.aimFrom" : "router.aimDest")}
      />
      <CommitField
        label={label}
        shown={positionText(value, p.view.units.position)}
        bad={translate("router.badPosition")}
        read={(text) => {
          const at = parsePosition(text);
          if (!at) return { ok: false };
          return {
            ok: true,
            commit: () => (p.target === "dest" ? p.onDest(at) : p.setView((v) => ({ ...v, from: at, fromIsGame: false }))),
          };
        }}
      />
    </div>
  );
}

export function ViaRow(p: RowsProps) {
  const [dragged, setDragged] = useState<Chip | null>(null);
  const v = p.view;
  const seq = { via: v.via, destAfter: v.destat };
  const chips = chipsOf(seq, v.dest !== null && v.via.length > 0);
  const destPlace = v.destat ?? v.via.length;
  const drop = (to: number): void => {
    if (dragged === null) return;
    const next = moveChip(seq, v.dest !== null, dragged, to);
    p.setView((w) => ({ ...w, via: next.via, destat: next.destAfter }));
    setDragged(null);
  };
  let number = 0;
  return (
    <div className="row" data-row="via">
      <span className="row-label">{translate("router.via")}</span>
      <AimButton aim={p.aim} target="via" onAim={p.onAim} title={translate("router.aimVia")} />
      <span className="chips">
        {chips.map((c, place) => {
          const after = c !== "dest" && place > destPlace && v.destat !== null;
          const dropProps = {
            onDragOver: (e: React.DragEvent) => e.preventDefault(),
            onDrop: (e: React.DragEvent) => {
              e.preventDefault();
              drop(place);
            },
          };
          if (c === "dest") {
            return (
              // biome-ignore lint/a11y/noStaticElementInteractions: chips are dragged to reorder them; their × and the fields keep the keyboard's way.
              <span
                key="dest"
                className="chip chip-dest"
                draggable
                data-chip="dest"
                title={translate("router.destChip")}
                onDragStart={() => setDragged("dest")}
                {...dropProps}
              >
                ⚑ {positionText(v.dest, v.units.position)}
                {p.race?.race && (
                  <button
                    type="button"
                    className="chip-x"
                    aria-label={translate("races.finishBack")}
                    title={translate("races.finishBack")}
                    onClick={p.race.onFinish}
                  >
                    ×
                  </button>
                )}
              </span>
            );
          }
          const w = v.via[c];
          number++;
          if (w.gate !== null) {
            const group = w.gate;
            const race = p.race?.race ?? null;
            const done = p.race?.passed.has(group) ?? false;
            const title = gateTitle(number, group, race, done, gameSentence(race, p.race?.counters, group, done));
            return (
              <button
                key={`${c}-gate-${group}`}
                type="button"
                className={`chip chip-gate${done ? " passed" : ""}${after ? " after" : ""}`}
                data-chip={c}
                data-gate={group}
                aria-pressed={done}
                title={after ? `${title}. ${translate("router.afterDest")}` : title}
                onClick={() => p.race?.onToggle(group)}
                {...dropProps}
              >
                {number} · {race ? groupName(race, group) : `gate ${group}`}
                {done ? " ✓" : ""}
              </button>
            );
          }
          return (
            // biome-ignore lint/a11y/noStaticElementInteractions: chips are dragged to reorder them; their × and the fields keep the keyboard's way.
            <span
              key={`${c}-${w.lon}-${w.lat}`}
              className={`chip${after ? " after" : ""}`}
              draggable={w.gate === null}
              data-chip={c}
              title={after ? translate("router.afterDest") : undefined}
              onDragStart={() => setDragged(c)}
              {...dropProps}
            >
              {number} · {positionText([w.lon, w.lat], v.units.position)}
              <button
                type="button"
                className="chip-x"
                aria-label={translate("router.remove")}
                onClick={() => {
                  const next = removeAt(seq, c);
                  p.setView((x) => ({ ...x, via: next.via, destat: next.destAfter }));
                }}
              >
                ×
              </button>
            </span>
          );
        })}
        {chips.length > 0 && (
          // biome-ignore lint/a11y/noStaticElementInteractions: chips are dragged to reorder them; their × and the fields keep the keyboard's way.
          <span
            className="chip-end"
            onDragOver={(e) => e.preventDefault()}
            onDrop={(e) => {
              e.preventDefault();
              drop(chips.length);
            }}
          />
        )}
      </span>
      {v.via.filter((w) => w.gate === null).length >= 2 && (
        <button
          type="button"
          onClick={() => {
            const next = clearFree(seq);
            p.setView((x) => ({ ...x, via: next.via, destat: next.destAfter }));
          }}
        >
          {translate("router.clear")}
        </button>
      )}
    </div>
  );
}

export function LengthRow(p: RowsProps) {
  const remaining = remainingDays(p.run, p.view.dep, p.now);
  const options = remaining === null ? null : lengthOptions(remaining);
  const index = options ? lengthIndex(options, p.view.days) : 0;
  return (
    <div className="row" data-row="length">
      <span className="row-label">{translate("router.length")}</span>
      <input
        type="range"
        aria-label={translate("router.length")}
        min={0}
        max={options ? options.length - 1 : 0}
        step={1}
        value={index}
        disabled={!options}
        onChange={(e) => {
          if (!options) return;
          const days = storedLength(options, Number(e.currentTarget.value));
          p.setView((v) => ({ ...v, days }));
        }}
      />
      <span className="row-value">{options ? lengthText(options, index) : "…"}</span>
    </div>
  );
}

export function DepartureRow(p: RowsProps) {
  const zone = p.view.units.time;
  const dep = p.view.dep;
  const setDep = (d: number | null): void => p.setView((v) => ({ ...v, dep: d, depIsGame: false }));
  return (
    <>
      <div className="row" data-row="departure">
        <span className="row-label">{translate("router.departure")}</span>
        <button type="button" aria-pressed={dep === null} onClick={() => setDep(nowButton(dep, p.now))}>
          {translate("router.now")}
        </button>
        <button
          type="button"
          aria-label={translate("router.earlier")}
          disabled={dep === null}
          onClick={() => dep !== null && setDep(hourEarlier(dep, p.now))}
        >
          ‹
        </button>
        <button type="button" aria-label={translate("router.later")} onClick={() => setDep(hourLater(dep, p.now))}>
          ›
        </button>
        <CommitField
          label={translate("router.departure")}
          shown={shownTime(dep ?? p.now, zone)}
          bad={translate("router.badDeparture")}
          read={(text) => {
            const r = readDeparture(text, Date.now(), zone);
            return r.ok ? { ok: true, commit: () => setDep(r.departure) } : { ok: false };
          }}
          onKey={(e) => {
            const next = stepDeparture(dep, Date.now(), e.key, e.shiftKey);
            if (next === undefined) return false;
            setDep(next);
            return true;
          }}
        />
        <span className="row-note">{zoneName(dep ?? p.now, zone)}</span>
      </div>
      {hasPassed(dep, p.now) && dep !== null && (
        <div className="row-note warning">{translate("router.passed", { time: shownTime(dep, zone) })}</div>
      )}
    </>
  );
}
