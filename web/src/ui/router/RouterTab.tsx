// The router tab: the boat, the router's rows, the search's settings and the go bar.
import { AlarmSection, alarmSummary, type AlarmSwitches } from "../game/Alarm";
import { useState, type CSSProperties, type ReactNode } from "react";
import { translate } from "../../i18n/messages";
import type { BoatsList } from "../../router/boat";
import type { TierRow } from "../../router/tiers_editor";
import { keys, read, write, type KeyDef } from "../../storage/keys";
import { BoatSection, boatSummary } from "./BoatSection";
import { DepartureRow, LengthRow, Locked, PositionRow, ViaRow, type RowsProps } from "./Rows";
import { SearchSection, searchSummary } from "./SearchSection";
import { BoatConfigRow, NightRow, StaminaRow } from "./SettingsRows";

function Section({
  name,
  title,
  folded,
  summary,
  children,
}: {
  name: string;
  title: string;
  folded: KeyDef<boolean>;
  summary: string;
  children: ReactNode;
}) {
  const [isFolded, setFolded] = useState(() => read(folded));
  return (
    <section className={`router-section${isFolded ? " folded" : ""}`} data-section={name}>
      <button
        type="button"
        className="section-head"
        aria-expanded={!isFolded}
        onClick={() => {
          write(folded, !isFolded);
          setFolded(!isFolded);
        }}
      >
        <span className="section-name">{title}</span>
        {isFolded && <span className="section-summary">{summary}</span>}
      </button>
      {!isFolded && <div className="section-body">{children}</div>}
    </section>
  );
}

export interface GoBarProps {
  routing: boolean;
  canRoute: boolean;
  title: string;
  liveText: string | null;
  error: string | null;
  onGo: () => void;
}

export function GoBar(p: GoBarProps) {
  return (
    <div className="go-bar">
      {p.error && (
        <span className="go-error" role="alert">
          {p.error}
        </span>
      )}
      <button type="button" className="go" disabled={!p.routing && !p.canRoute} title={p.title} onClick={p.onGo}>
        {translate(p.routing ? "router.stop" : "router.route")}
      </button>
      {p.routing && p.liveText && <span className="live-text">{p.liveText}</span>}
    </div>
  );
}

export interface RouterTabProps extends RowsProps {
  boats: BoatsList | null;
  custom: TierRow[] | null;
  onCustom: (rows: TierRow[] | null) => void;
  go: GoBarProps;
  polar: { open: boolean; onToggle: () => void };
  // The race header's rows, first in the panel.
  header?: ReactNode;
  raceBoats?: readonly string[] | null;
  alarm?: AlarmSwitches;
}

export function RouterTab(p: RouterTabProps) {
  return (
    <div className="router-tab">
      {p.header}
      <Section name="boat" title={translate("router.section.boat")} folded={keys.raceBoatFolded} summary={boatSummary(p.boats, p.view)}>
        <BoatSection list={p.boats} view={p.view} setView={p.setView} polar={p.polar} raceBoats={p.raceBoats} locked={p.locked} />
      </Section>
      <Section name="router" title={translate("router.section.router")} folded={keys.raceRouterFolded} summary="">
        <Locked title={p.locked?.from}>
          <PositionRow {...p} target="from" />
        </Locked>
        <PositionRow {...p} target="dest" />
        <ViaRow {...p} />
        <LengthRow {...p} />
        <Locked title={p.locked?.other}>
          <DepartureRow {...p} />
        </Locked>
        <BoatConfigRow list={p.boats} view={p.view} setView={p.setView} locked={p.locked} />
        <Locked title={p.locked?.other}>
          <StaminaRow view={p.view} setView={p.setView} />
        </Locked>
        <NightRow view={p.view} setView={p.setView} />
      </Section>
      <Section name="search" title={translate("router.section.search")} folded={keys.raceSearchFolded} summary={searchSummary(p.view)}>
        <SearchSection view={p.view} setView={p.setView} custom={p.custom} onCustom={p.onCustom} />
      </Section>
      <GoBar {...p.go} />
      {/* Below the route button, which keeps its place above the readout. */}
      {p.alarm && (
        <Section name="alarms" title={translate("alarm.section")} folded={keys.raceAlarmFolded} summary={alarmSummary(p.alarm)}>
          <AlarmSection s={p.alarm} />
        </Section>
      )}
    </div>
  );
}

export function QuickRoute(p: RowsProps & { onClose: () => void; style?: CSSProperties }) {
  return (
    <div className="quick-route panel" style={p.style} role="dialog" aria-label={translate("router.quick")}>
      <div className="quick-head">
        <span>{translate("router.quick")}</span>
        <button
          type="button"
          className="icon"
          aria-label={translate("router.quickClose")}
          title={translate("router.quickClose")}
          onClick={p.onClose}
        >
          ×
        </button>
      </div>
      {/* The copies of the rows the game sets are locked as the panel's are. */}
      <Locked title={p.locked?.from}>
        <PositionRow {...p} target="from" />
      </Locked>
      <PositionRow {...p} target="dest" />
      <Locked title={p.locked?.other}>
        <DepartureRow {...p} />
      </Locked>
      <LengthRow {...p} />
    </div>
  );
}
