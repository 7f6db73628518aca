// The fleet's pieces over the map: the hovered boat's text, the boat's menu and the finder.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from "react";
import type { FleetBoat } from "../../game/fleet";
import { searchFleet } from "../../game/fleet_finder";
import { indexPack, type FleetPack } from "../../game/fleet_pack";
import { translate } from "../../i18n/messages";
import type { HoverStore } from "../router/hover_store";

export function FleetHover({ hover }: { hover: { x: number; y: number; text: string } | null }) {
  if (!hover) return null;
  return (
    <div className="fleet-hover" role="tooltip" style={{ left: hover.x + 12, top: hover.y + 12 }}>
      {hover.text}
    </div>
  );
}

export function FleetMenu(p: {
  menu: { x: number; y: number; boat: FleetBoat } | null;
  onRoute: (b: FleetBoat) => void;
  onClose: () => void;
}) {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), [p.menu]);
  if (!p.menu) return null;
  const { boat } = p.menu;
  return (
    <div
      className="fleet-menu panel"
      role="menu"
      style={{ left: p.menu.x, top: p.menu.y }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          p.onClose();
        }
      }}
    >
      <div className="fleet-menu-head">{boat.name || translate("fleet.aBoat")}</div>
      <button
        ref={first}
        type="button"
        role="menuitem"
        title={translate("fleet.routeTip")}
        onClick={() => {
          p.onClose();
          p.onRoute(boat);
        }}
      >
        {translate("fleet.route")}
      </button>
    </div>
  );
}

export function FleetFinder(p: { list: HoverStore<FleetPack>; onPick: (b: FleetBoat) => void; onClose: () => void }) {
  const [text, setText] = useState("");
  // The last text searched: kept while the box is emptied, so that the list keeps its rows (hidden)
  // and the next search only changes their text instead of building them again.
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);
  // The names folded once per fleet (by the fleet's worker), not at each key typed.
  const boats = useSyncExternalStore(p.list.subscribe, p.list.get);
  const index = useMemo(() => indexPack(boats), [boats]);
  const found = useMemo(() => searchFleet(index, query), [index, query]);
  const searching = text.trim() !== "";
  const keys = (e: KeyboardEvent<HTMLInputElement>): void => {
    e.stopPropagation();
    if (e.key === "Escape") {
      e.preventDefault();
      p.onClose();
    } else if (e.key === "ArrowDown") {
      e.preventDefault();
      setAt((a) => Math.min(a + 1, found.rows.length - 1));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setAt((a) => Math.max(a - 1, 0));
    } else if (e.key === "Enter" && searching && found.rows[at]) {
      e.preventDefault();
      p.onPick(found.rows[at]);
    }
  };
  return (
    <div className="fleet-finder panel">
      <input
        // biome-ignore lint/a11y/noAutofocus: the finder opens on its key to be typed in at once.
        autoFocus
        type="search"
        placeholder={translate("fleet.find")}
        aria-label={translate("fleet.find")}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          if (e.target.value.trim() !== "") setQuery(e.target.value);
          setAt(0);
        }}
        onKeyDown={keys}
        onBlur={(e) => {
          if (!e.relatedTarget || !e.currentTarget.parentElement?.contains(e.relatedTarget as Node)) p.onClose();
        }}
      />
      {query.trim() !== "" && (
        <ul className={searching ? undefined : "idle"}>
          {found.rows.map((b, i) => (
            // Keyed by place: another search re-uses the row and changes only its text.
            <li key={i} className={i === at ? "at" : undefined}>
              <button type="button" tabIndex={-1} onMouseDown={(e) => e.preventDefault()} onClick={() => p.onPick(b)}>
                {b.name}
                {b.rank !== undefined && <span className="muted"> · {translate("fleet.rank", { rank: b.rank })}</span>}
              </button>
            </li>
          ))}
          {found.rows.length === 0 && <li className="muted">{translate("fleet.noName")}</li>}
          {found.more > 0 && <li className="muted">{translate("fleet.more", { n: found.more })}</li>}
        </ul>
      )}
    </div>
  );
}
