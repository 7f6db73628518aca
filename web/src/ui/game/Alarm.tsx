// The wrong-sail alarm's chip in the toolbar, its message, and its switches in the router panel.
import { bodyText, chipText, chipTitle, snoozeLeftMin, type AlarmAck, type AlarmState } from "../../game/alarm";
import type { SailCheck } from "../../game/link";
import { translate } from "../../i18n/messages";
import { fieldsOf, type Zone } from "../../units/formats";
import type { Units } from "../../units/units";

// Hours and minutes alone: the wrong sail started today or lately.
const clockTime = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${String(f.hour).padStart(2, "0")}:${String(f.minute).padStart(2, "0")}`;
};

export interface AlarmView {
  state: AlarmState;
  check: SailCheck | null;
  ack: AlarmAck | null;
  now: number;
  panelShown: boolean;
  stop: () => void;
  snooze: () => void;
  open: () => void;
  close: () => void;
}

export function AlarmChip({ a }: { a: AlarmView }) {
  if (a.state === "quiet" || !a.check) return null;
  return (
    <button type="button" className={`alarm-chip ${a.state}`} title={chipTitle(a.state, a.ack, a.now)} onClick={a.open}>
      ⚠ {chipText(a.check)}
    </button>
  );
}

export function AlarmPanel({ a, units }: { a: AlarmView; units: Units }) {
  const c = a.check;
  if (!a.panelShown || !c) return null;
  const ringing = a.state === "ringing";
  return (
    <div className="alarm-panel panel" role="alert">
      <strong className="alarm-head">⚠ {translate("alarm.title")}</strong>
      <p>{bodyText(c, units.speed)}</p>
      {c.since && <p>{translate("alarm.since", { time: clockTime(Date.parse(c.since), units.time as Zone) })}</p>}
      {c.gameFlag && <p>{translate("alarm.gameFlag")}</p>}
      {a.state === "snoozed" && <p>{translate("alarm.snoozed", { min: snoozeLeftMin(a.ack, a.now) })}</p>}
      <div className="alarm-actions">
        <button type="button" className="alarm-stop" title={translate("alarm.stopTip")} onClick={a.stop} disabled={a.state === "stopped"}>
          {translate("alarm.stop")}
        </button>
        <button
          type="button"
          className="alarm-snooze"
          title={translate("alarm.snoozeTip")}
          onClick={a.snooze}
          disabled={a.state === "snoozed"}
        >
          {translate("alarm.snooze")}
        </button>
        {!ringing && (
          <button type="button" className="alarm-close" title={translate("alarm.closeTip")} onClick={a.close}>
            {translate("alarm.close")}
          </button>
        )}
      </div>
    </div>
  );
}

export interface AlarmSwitches {
  on: boolean;
  sound: boolean;
  notify: boolean;
  setOn: (v: boolean) => void;
  setSound: (v: boolean) => void;
  setNotify: (v: boolean) => void;
}

export const alarmSummary = (s: AlarmSwitches): string =>
  s.on ? translate("alarm.summaryOn", { sound: translate(s.sound ? "alarm.soundOn" : "alarm.soundOff") }) : translate("alarm.summaryOff");

export function AlarmSection({ s }: { s: AlarmSwitches }) {
  const row = (name: string, value: boolean, set: (v: boolean) => void, disabled: boolean, tip?: string) => (
    <label className="check-row" data-alarm={name} title={tip}>
      <input type="checkbox" checked={value} disabled={disabled} onChange={(e) => set(e.target.checked)} />
      {translate(`alarm.switch.${name}`)}
    </label>
  );
  return (
    <div className="alarm-switches">
      {row("sail", s.on, s.setOn, false, translate("alarm.switch.sailTip"))}
      {row("sound", s.sound, s.setSound, !s.on)}
      {row("notify", s.notify, s.setNotify, !s.on)}
    </div>
  );
}
