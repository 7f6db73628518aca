// The router's rows after the departure: the sail and tack at the start, the stamina, the night.
import { translate } from "../../i18n/messages";
import type { BoatsList } from "../../router/boat";
import { allowedSails } from "../../router/boat";
import { hhmmOf, minutesOf } from "../../router/night";
import type { View } from "../../hash/view";
import type { Locks, SetView } from "./Rows";

const orderChoices = [0, 1, 2, 3, 5, 9, 15] as const;
const clock = (hhmm: string): string => `${hhmm.slice(0, 2)}:${hhmm.slice(2)}`;

// While the router follows the game both selects show auto, locked with the game's sail and tack.
export function BoatConfigRow({
  list,
  view,
  setView,
  locked = null,
}: {
  list: BoatsList | null;
  view: View;
  setView: SetView;
  locked?: Locks | null;
}) {
  const sails = allowedSails(list, view.boat.opt);
  return (
    <div className="row" data-row="config">
      <span className="row-label">{translate("router.boatConfig")}</span>
      <select
        aria-label={translate("router.sail")}
        disabled={locked !== null}
        title={locked?.sail}
        value={locked ? "auto" : view.boat.sail}
        onChange={(e) => {
          const sail = e.currentTarget.value;
          setView((v) => ({ ...v, boat: { ...v.boat, sail } }));
        }}
      >
        <option value="auto">{translate("router.auto")}</option>
        {sails.map((s) => (
          <option key={s.key} value={s.key}>
            {s.label ?? s.key}
          </option>
        ))}
      </select>
      <select
        aria-label={translate("router.tack")}
        disabled={locked !== null}
        title={locked?.tack}
        value={locked ? "auto" : view.boat.tack}
        onChange={(e) => {
          const tack = e.currentTarget.value as View["boat"]["tack"];
          setView((v) => ({ ...v, boat: { ...v.boat, tack } }));
        }}
      >
        <option value="auto">{translate("router.auto")}</option>
        <option value="port">{translate("router.port")}</option>
        <option value="starboard">{translate("router.starboard")}</option>
      </select>
    </div>
  );
}

export function StaminaRow({ view, setView }: { view: View; setView: SetView }) {
  const off = view.staminaOff;
  const value = off ? 100 : view.boat.stamina;
  return (
    <div className="row" data-row="stamina">
      <span className="row-label">{translate("router.stamina")}</span>
      <input
        type="range"
        aria-label={translate("router.stamina")}
        min={0}
        max={100}
        step={1}
        value={value}
        disabled={off}
        onChange={(e) => {
          const stamina = Number(e.currentTarget.value);
          setView((v) => ({ ...v, boat: { ...v.boat, stamina } }));
        }}
      />
      <span className="row-value">{value} %</span>
      <button type="button" aria-pressed={!off} onClick={() => setView((v) => ({ ...v, staminaOff: false }))}>
        {translate("router.on")}
      </button>
      <button type="button" aria-pressed={off} onClick={() => setView((v) => ({ ...v, staminaOff: true }))}>
        {translate("router.off")}
      </button>
    </div>
  );
}

export function NightRow({ view, setView }: { view: View; setView: SetView }) {
  const night = view.night;
  const setClock = (end: "from" | "to", text: string): void => {
    const m = /^(\d{2}):(\d{2})$/.exec(text);
    if (!m || !night) return;
    const next = hhmmOf((Number(m[1]) * 60 + Number(m[2])) % 1440);
    const other = end === "from" ? night.to : night.from;
    if (minutesOf(next) === minutesOf(other)) return;
    setView((v) => ({ ...v, night: v.night ? { ...v.night, [end]: next } : v.night }));
  };
  return (
    <div className="row" data-row="night">
      <span className="row-label">{translate("router.night")}</span>
      <button type="button" aria-pressed={!night} onClick={() => setView((v) => ({ ...v, night: null }))}>
        {translate("router.off")}
      </button>
      <button
        type="button"
        aria-pressed={night !== null}
        onClick={() => setView((v) => (v.night ? v : { ...v, night: { from: "2300", to: "0700" }, nightn: 0 }))}
      >
        {translate("router.on")}
      </button>
      {night && (
        <>
          <input
            type="time"
            aria-label={translate("router.nightFrom")}
            value={clock(night.from)}
            onChange={(e) => setClock("from", e.currentTarget.value)}
          />
          <input
            type="time"
            aria-label={translate("router.nightTo")}
            value={clock(night.to)}
            onChange={(e) => setClock("to", e.currentTarget.value)}
          />
          <span aria-hidden="true">☾</span>
          <select
            aria-label={translate("router.orders")}
            value={String(view.nightn)}
            onChange={(e) => {
              const t = e.currentTarget.value;
              setView((v) => ({ ...v, nightn: t === "any" ? "any" : Number(t) }));
            }}
          >
            {orderChoices.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
            <option value="any">{translate("router.any")}</option>
          </select>
        </>
      )}
    </div>
  );
}
