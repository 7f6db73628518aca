// The routes tab: the scope, the isochrone modes, the model groups, the actions over the listed
// routes, the route under way and the saved routes by race and run, each to draw, star, open or
// delete (after a confirmation).
import { useEffect, useRef, useState } from "react";
import { translate } from "../../i18n/messages";
import type { LiveRoute } from "../../router/live";
import { groupOf, groupShown, groupsOf, inScope, listed, listRows, raceOf, type Scope } from "../../router/routes_list";
import { outcomeText, rowTitle, runHeader } from "../../router/routes_text";
import type { RouteRecord } from "../../router/routes_store";
import { keys, read, write } from "../../storage/keys";
import { shownTime } from "../../units/formats";
import type { Units } from "../../units/units";
import { shortName, type ModelInfo } from "../../weather/runs";
import { Dialog } from "../Dialog";

export interface IsoChoice {
  iso: "route" | "all" | "off";
  alt: boolean;
  best: boolean;
}

export interface RoutesListProps {
  records: RouteRecord[];
  drawn: string[];
  openId: string | null;
  race: string | null;
  raceName: (id: string) => string;
  iso: IsoChoice;
  onIso: (change: Partial<IsoChoice>) => void;
  units: Units;
  models: ModelInfo[] | undefined;
  live: LiveRoute | null;
  liveText: string | null;
  onStop: () => void;
  onOpen: (id: string) => void;
  onDraw: (id: string, on: boolean) => void;
  onDrawAll: (ids: string[]) => void;
  onUndrawRace: () => void;
  onMark: (id: string) => void;
  onDelete: (ids: string[]) => void;
}

const mostListed = 6;

function Choice<T extends string>(p: { value: T; current: T; label: string; tip?: string; onPick: (v: T) => void }) {
  return (
    <button type="button" aria-pressed={p.value === p.current} data-tip={p.tip} onClick={() => p.onPick(p.value)}>
      {p.label}
    </button>
  );
}

function ConfirmDelete(p: { routes: RouteRecord[]; units: Units; onCancel: () => void; onDelete: () => void }) {
  const action = useRef<HTMLButtonElement>(null);
  // After the dialog's own focus on its frame.
  useEffect(() => {
    const t = setTimeout(() => action.current?.focus());
    return () => clearTimeout(t);
  }, []);
  const n = p.routes.length;
  const starred = p.routes.filter((r) => r.marked).length;
  const zone = p.units.time;
  const title =
    n === 1 ? translate("routes.confirmOne", { when: shownTime(p.routes[0].created, zone) }) : translate("routes.confirmMany", { n });
  const warning =
    starred === 0
      ? null
      : n === 1
        ? translate("routes.starredOne")
        : starred === n
          ? translate("routes.starredAll")
          : translate("routes.starredSome", { n: starred });
  return (
    <Dialog
      name="confirm-delete"
      title={title}
      onClose={p.onCancel}
      outsideCloses
      actions={
        <>
          <button type="button" onClick={p.onCancel}>
            {translate("routes.cancel")}
          </button>
          <button type="button" ref={action} className="danger" onClick={p.onDelete}>
            {n === 1 ? translate("routes.delete") : translate("routes.deleteN", { n })}
          </button>
        </>
      }
    >
      <ul className="confirm-routes">
        {p.routes.slice(0, mostListed).map((r) => (
          <li key={r.id}>
            <span className="swatch" style={{ background: r.color }} />
            {r.marked && <span className="route-star">★</span>}
            <span>
              {shownTime(Date.parse(r.start), zone)} {outcomeText(r, p.units.distance)}
              {r.name ? ` · ${r.name}` : ""}
            </span>
          </li>
        ))}
      </ul>
      {n > mostListed && <p>{translate("routes.more", { n: n - mostListed })}</p>}
      {warning && <p className="confirm-warning">{warning}</p>}
      <p>{translate("routes.undone")}</p>
    </Dialog>
  );
}

export function RoutesList(p: RoutesListProps) {
  const [scope, setScopeState] = useState<Scope>(() => read(keys.routesScope));
  const [group, setGroupState] = useState<string>(() => read(keys.routesGroup));
  const [favorites, setFavoritesState] = useState<boolean>(() => read(keys.routesFavorites));
  const [asking, setAsking] = useState<RouteRecord[] | null>(null);
  const setScope = (s: Scope): void => {
    write(keys.routesScope, s);
    setScopeState(s);
  };
  const setGroup = (g: string): void => {
    write(keys.routesGroup, g);
    setGroupState(g);
  };
  const setFavorites = (on: boolean): void => {
    write(keys.routesFavorites, on);
    setFavoritesState(on);
  };

  const race = p.race || null;
  const scoped = p.records.filter((r) => inScope(r, scope, race));
  const groups = groupsOf(scoped);
  const shownGroup = groupShown(group, groups);
  const anyStar = scoped.some((r) => r.marked);
  const favoritesOn = favorites && anyStar;
  const shown = listed(p.records, { scope, race, group, favorites: favoritesOn });
  const rows = listRows(shown, race);
  const selected = shown.filter((r) => p.drawn.includes(r.id));
  const zone = p.units.time;
  const isoOff = p.iso.iso === "off";
  const groupName = (g: string): string => (g === "fleet" ? translate("routes.fleet") : shortName(g, p.models));

  return (
    <section className="routes-list">
      <div className="row" data-row="scope">
        <span className="row-label">{translate("routes.scope")}</span>
        <Choice value="race" current={scope} label={translate("routes.scopeRace")} onPick={setScope} />
        <Choice value="all" current={scope} label={translate("routes.scopeAll")} tip={translate("routes.scopeAllTip")} onPick={setScope} />
      </div>
      <div className="row" data-row="iso">
        <span className="row-label">{translate("routes.iso")}</span>
        <Choice value="route" current={p.iso.iso} label={translate("routes.isoRoute")} onPick={(iso) => p.onIso({ iso })} />
        <Choice value="all" current={p.iso.iso} label={translate("routes.isoAll")} onPick={(iso) => p.onIso({ iso })} />
        <Choice value="off" current={p.iso.iso} label={translate("routes.isoOff")} onPick={(iso) => p.onIso({ iso })} />
      </div>
      <div className="row" data-row="ways">
        <span className="row-label" />
        <button
          type="button"
          aria-pressed={p.iso.alt && !isoOff}
          disabled={isoOff}
          title={isoOff ? translate("routes.altOff") : undefined}
          onClick={() => p.onIso({ alt: !p.iso.alt })}
        >
          {translate("routes.alt")}
        </button>
        <button
          type="button"
          aria-pressed={p.iso.best && !isoOff}
          disabled={isoOff}
          title={isoOff ? translate("routes.bestOff") : undefined}
          onClick={() => p.onIso({ best: !p.iso.best })}
        >
          {translate("routes.best")}
        </button>
      </div>
      {groups.length >= 2 && (
        <div className="row routes-groups" data-row="groups">
          <Choice value="all" current={shownGroup} label={translate("routes.groupAll")} onPick={setGroup} />
          {groups.map((g) => (
            <Choice key={g} value={g} current={shownGroup} label={groupName(g)} onPick={setGroup} />
          ))}
        </div>
      )}
      {scoped.length > 0 && (
        <div className="row routes-actions" data-row="actions">
          <button
            type="button"
            aria-pressed={favoritesOn}
            disabled={!anyStar}
            title={anyStar ? undefined : translate("routes.noStarYet")}
            onClick={() => setFavorites(!favorites)}
          >
            {translate("routes.favorites")}
          </button>
          <button type="button" onClick={() => p.onDrawAll(shown.filter((r) => raceOf(r) === race).map((r) => r.id))}>
            {translate("routes.selectAll")}
          </button>
          <button type="button" onClick={p.onUndrawRace}>
            {translate("routes.deselectAll")}
          </button>
          <button type="button" disabled={selected.length === 0} onClick={() => setAsking(selected)}>
            {translate("routes.deleteSelected")}
          </button>
        </div>
      )}
      <div className="routes-rows">
        {p.live && (
          <div className="route-line live">
            <span className="live-dot" />
            <span className="swatch" style={{ background: p.live.color }} />
            <span className="route-open">{p.liveText}</span>
            <button
              type="button"
              className="icon"
              title={translate("routes.stopLive")}
              aria-label={translate("routes.stopLive")}
              onClick={p.onStop}
            >
              ■
            </button>
          </div>
        )}
        {scoped.length > 0 && shown.length === 0 && (
          <div className="routes-empty">{translate(favoritesOn ? "routes.noStarred" : "routes.noneInGroup")}</div>
        )}
        {rows.map((row) => {
          if (row.kind === "race")
            return (
              <div key={`race-${row.race}`} className="routes-race">
                {row.race === null ? translate("routes.noRace") : p.raceName(row.race)}
              </div>
            );
          if (row.kind === "run")
            return (
              <div key={`run-${row.race}-${row.cycle}-${row.model}`} className="routes-run" title={translate("routes.runTip")}>
                {runHeader(row.cycle, row.model, p.models)}
              </div>
            );
          const r = row.record;
          const isOpen = r.id === p.openId;
          const otherRace = raceOf(r) !== race;
          return (
            <div key={r.id} className={`route-line${isOpen ? " open" : ""}`} data-id={r.id} data-group={groupOf(r)}>
              <input
                type="checkbox"
                checked={p.drawn.includes(r.id)}
                disabled={otherRace}
                title={otherRace ? translate("routes.otherRace") : undefined}
                aria-label={shownTime(Date.parse(r.start), zone)}
                onChange={(e) => p.onDraw(r.id, e.currentTarget.checked)}
              />
              <button
                type="button"
                className="route-star icon"
                aria-pressed={r.marked === true}
                title={translate(r.marked ? "routes.unstar" : "routes.star")}
                onClick={() => p.onMark(r.id)}
              >
                {r.marked ? "★" : "☆"}
              </button>
              <span className="swatch" style={{ background: r.color }} />
              <button
                type="button"
                className="route-open"
                title={rowTitle(r, isOpen, p.units.distance, p.models)}
                onClick={() => p.onOpen(r.id)}
              >
                <span className="route-when">{shownTime(Date.parse(r.start), zone)}</span>
                <span className="route-outcome">{outcomeText(r, p.units.distance)}</span>
                {r.name && <span className="route-name">{r.name}</span>}
              </button>
              <button
                type="button"
                className="icon route-delete"
                title={translate("routes.deleteOne")}
                aria-label={translate("routes.deleteOne")}
                onClick={() => setAsking([r])}
              >
                ×
              </button>
            </div>
          );
        })}
      </div>
      {asking && (
        <ConfirmDelete
          routes={asking}
          units={p.units}
          onCancel={() => setAsking(null)}
          onDelete={() => {
            p.onDelete(asking.map((r) => r.id));
            setAsking(null);
          }}
        />
      )}
    </section>
  );
}
