// The polar tab: the head, the chart and the info rows at the marker's TWA.
import { translate } from "../../i18n/messages";
import type { BoatsList } from "../../router/boat";
import { allowedSails } from "../../router/boat";
import { keepText, markerOf, sailLabel, vmgOf, wrongSailText } from "../../polar/info";
import { sailColour } from "../../polar/sails";
import type { PolarState } from "../../polar/use_polar";
import type { PolarAnswer } from "../../polar/types";
import type { BoatChoice } from "../../storage/keys";
import { convertSpeed, unitLabelKey, type Units } from "../../units/units";
import { PolarChart } from "./PolarChart";
import type { PolarView } from "./use_polar_view";

export interface BoatViewProps {
  list: BoatsList | null;
  boat: BoatChoice;
  inRules: boolean;
  units: Units;
  pv: PolarView;
}

export function BoatHead({ list, boat, units, pv, children }: BoatViewProps & { children?: React.ReactNode }) {
  const name = list?.boats.find((b) => b.id === boat.boat)?.name ?? boat.boat;
  return (
    <div className="polar-head">
      <span className="polar-boat">{name}</span>
      <span className="polar-tws">{`${convertSpeed(pv.tws, units.speed).toFixed(1)} ${translate(unitLabelKey(units.speed))}`}</span>
      {children}
    </div>
  );
}

function InfoRows({ answer, p }: { answer: PolarAnswer; p: BoatViewProps }) {
  const { pv, units, boat } = p;
  const unit = translate(unitLabelKey(units.speed));
  const v = (kt: number): string => `${convertSpeed(kt, units.speed).toFixed(1)} ${unit}`;
  const m = markerOf(answer, pv.twa, boat.sail);
  const vmg = vmgOf(m.speed, m.twa);
  const autosail = boat.opt.includes("a");
  const best = answer.envelope.sails[m.twa];
  const allowed = new Set(allowedSails(p.list, boat.opt).map((s) => s.key));
  const sails = answer.sails.filter((s) => allowed.size === 0 || allowed.has(s.key));
  const wrong = wrongSailText(answer, m, autosail);
  const keep = autosail ? keepText(answer, m) : null;
  const { top, bestVmg } = answer;
  return (
    <div className="polar-info">
      <div className="polar-row" data-row="twa">
        <span className="row-label">TWA</span>
        <button type="button" aria-label={translate("polar.less")} disabled={pv.following} onClick={() => pv.setTwa(pv.twa - 1)}>
          −
        </button>
        <span className="polar-value">{`${m.twa}°`}</span>
        <button type="button" aria-label={translate("polar.more")} disabled={pv.following} onClick={() => pv.setTwa(pv.twa + 1)}>
          +
        </button>
        <span className="polar-speed">{v(m.speed)}</span>
        <span className="polar-sail" style={{ color: sailColour(m.sail) }}>
          {sailLabel(m.sail)}
        </span>
      </div>
      <div className="polar-row" data-row="vmg">
        {translate(vmg.key, { v: convertSpeed(vmg.vmg, units.speed).toFixed(1), unit })}
      </div>
      {answer.foil && (
        <div className="polar-row" data-row="foil">
          {translate("polar.foils", { factor: (answer.foil.factor[m.twa] ?? 1).toFixed(3) })}
        </div>
      )}
      {answer.envelope.clamped[m.twa] && (
        <div className="polar-row" data-row="clamped">
          {translate("polar.held")}
        </div>
      )}
      {m.chosen && (
        <div className="polar-row" data-row="chosen">
          {translate("polar.chosen", { sail: sailLabel(m.chosen.id) })}
        </div>
      )}
      <div className="polar-row" data-row="best">
        <span>{translate("polar.top", { v: v(top.speed), twa: Math.round(top.twa) })}</span>
        <span>{translate("polar.up", { v: v(bestVmg.upwind.vmg), twa: Math.round(bestVmg.upwind.twa) })}</span>
        <span>{translate("polar.down", { v: v(bestVmg.downwind.vmg), twa: Math.round(bestVmg.downwind.twa) })}</span>
      </div>
      <div className="polar-row polar-sails" data-row="sails">
        {sails.map((s) => (
          <span
            key={s.id}
            className="polar-sail-speed"
            data-sail={s.key}
            data-best={s.id === best ? "yes" : undefined}
            data-chosen={m.chosen?.id === s.id ? "yes" : undefined}
          >
            <i style={{ background: sailColour(s.id) }} />
            {`${sailLabel(s.id)} ${v(s.speeds[m.twa] ?? 0)}`}
          </span>
        ))}
      </div>
      {keep && (
        <div className="polar-row" data-row="keep">
          {keep}
        </div>
      )}
      {wrong && (
        <div className="polar-row polar-warn" data-row="wrong">
          {wrong}
        </div>
      )}
      {answer.legacy && (
        <div className="polar-row" data-row="legacy">
          {translate("polar.legacy")}
        </div>
      )}
    </div>
  );
}

export function PolarTab(p: BoatViewProps & { polar: PolarState }) {
  const { pv, polar } = p;
  const unit = translate(unitLabelKey(p.units.speed));
  const standIn = !p.inRules
    ? translate("polar.notInRules", { boat: p.boat.boat })
    : polar.answer === null
      ? (polar.error ?? translate("polar.loadingChart"))
      : null;
  return (
    <div className="polar-tab">
      <BoatHead {...p}>
        <span className="polar-toggles">
          <button type="button" aria-pressed={pv.curves === "1"} onClick={() => pv.pressCurves("1")}>
            {translate("polar.ownSails")}
          </button>
          <button type="button" aria-pressed={pv.curves === "all"} onClick={() => pv.pressCurves("all")}>
            {translate("polar.allSails")}
          </button>
          <button
            type="button"
            aria-pressed={pv.following}
            disabled={!pv.canFollow}
            title={pv.canFollow ? undefined : translate("polar.followFirst")}
            onClick={pv.toggleFollow}
          >
            {translate("polar.follow")}
          </button>
        </span>
      </BoatHead>
      {standIn !== null || polar.answer === null ? (
        <div className="polar-stand-in">{standIn}</div>
      ) : (
        <PolarChart
          answer={polar.answer}
          every={polar.every}
          curves={pv.curves}
          twa={pv.twa}
          onTwa={pv.setTwa}
          sail={p.boat.sail}
          unit={p.units.speed}
          readOnly={pv.following}
          loading={polar.loading}
        />
      )}
      <div className="polar-row" data-row="tws">
        <span className="row-label">TWS</span>
        <input
          type="range"
          aria-label="TWS"
          min={0}
          max={40}
          step={0.1}
          value={Math.min(40, pv.tws)}
          disabled={pv.following}
          onChange={(e) => pv.setTws(Number(e.currentTarget.value))}
        />
        <span className="polar-value">{`${convertSpeed(pv.tws, p.units.speed).toFixed(1)} ${unit}`}</span>
      </div>
      {polar.answer && p.inRules && <InfoRows answer={polar.answer} p={p} />}
      {polar.answer && polar.loading && <div className="polar-row polar-note">{translate("polar.loading")}</div>}
      {polar.answer && polar.error && <div className="polar-row polar-error">{polar.error}</div>}
    </div>
  );
}
