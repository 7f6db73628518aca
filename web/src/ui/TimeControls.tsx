// The toolbar's time, player and model groups: the time (a click types one), the run label with
// the game's blend pie, play, now and the speeds, and the model choice with its dialog button.
import { useRef, useState, type KeyboardEvent } from "react";
import { translate } from "../i18n/messages";
import { editableTime, minuteUtc, shownTime, zoneName, type Zone } from "../units/formats";
import { parseTypedTime } from "../units/typed_time";
import type { RunLabel } from "../weather/run_label";
import type { ModelInfo } from "../weather/runs";
import { playSpeeds } from "../weather/time";
import { Group } from "./Toolbar";

export function modelOptionTip(m: ModelInfo): string {
  if (m.newest) return m.attribution ?? m.label;
  return m.fetched ? translate("model.notYet", { label: m.label }) : translate("model.notFetched", { label: m.label, id: m.id });
}

export function modelChoiceTip(models: ModelInfo[] | undefined, current: string): string {
  const greyed = (models ?? []).filter((m) => !m.newest && m.id !== current).map(modelOptionTip);
  return translate("model.choiceTip") + (greyed.length > 0 ? translate("model.greyed", { list: greyed.join("; ") }) : "");
}

function Pie({ share }: { share: number }) {
  const a = share * 2 * Math.PI;
  const x = 6 + 5 * Math.sin(a);
  const y = 6 - 5 * Math.cos(a);
  const d = share >= 1 ? "M6 1a5 5 0 1 1 0 10a5 5 0 1 1 0-10z" : `M6 6V1A5 5 0 ${share > 0.5 ? 1 : 0} 1 ${x.toFixed(2)} ${y.toFixed(2)}z`;
  return (
    <svg className="blend-pie" viewBox="0 0 12 12" width="12" height="12" aria-hidden="true" data-share={share.toFixed(2)}>
      <circle cx="6" cy="6" r="5" fill="none" stroke="currentColor" strokeWidth="1" />
      <path d={d} fill="currentColor" />
    </svg>
  );
}

export function TimeField({ time, zone, onTime }: { time: number; zone: Zone; onTime: (t: number) => void }) {
  const [editing, setEditing] = useState(false);
  const [bad, setBad] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  if (!editing) {
    return (
      <button
        type="button"
        className="tb-time-text"
        data-tip={translate("time.tip", { time: minuteUtc(time) })}
        onClick={() => {
          setEditing(true);
          setBad(false);
          requestAnimationFrame(() => input.current?.select());
        }}
      >
        {shownTime(time, zone)}
      </button>
    );
  }
  const keys = (event: KeyboardEvent<HTMLInputElement>): void => {
    if (event.key === "Enter") {
      const t = parseTypedTime(event.currentTarget.value, time, zone);
      if (t === null) setBad(true);
      else {
        onTime(t);
        setEditing(false);
      }
    } else if (event.key === "Escape") setEditing(false);
  };
  return (
    <input
      ref={input}
      className={`tb-time-field${bad ? " bad" : ""}`}
      aria-label={translate("time.field")}
      aria-invalid={bad}
      defaultValue={editableTime(time, zone)}
      data-tip={bad ? translate("time.bad") : translate("time.fieldTip", { zone: zoneName(time, zone) })}
      title={bad ? translate("time.bad") : undefined}
      onKeyDown={keys}
      onInput={() => setBad(false)}
      onBlur={() => setEditing(false)}
    />
  );
}

export interface TimeControlsProps {
  time: number;
  zone: Zone;
  onTime: (t: number) => void;
  label: RunLabel;
  loading: boolean;
  hasRun: boolean;
  playing: boolean;
  onPlay: () => void;
  realtime: boolean;
  onRealtime: () => void;
  speed: number;
  onSpeed: (s: number) => void;
  models: ModelInfo[] | undefined;
  model: string;
  onModel: (id: string) => void;
  onModelsDialog: () => void;
}

export function TimeControls(p: TimeControlsProps) {
  const models = p.models ?? [{ id: "gfs", label: "GFS 0.25°", newest: null } as ModelInfo];
  return (
    <>
      <Group name="tb-time">
        <TimeField time={p.time} zone={p.zone} onTime={p.onTime} />
        <span
          className={`run-label${p.label.placeholder ? " placeholder" : ""}${p.label.noRun ? " no-run" : ""}${p.loading ? " loading" : ""}`}
          data-tip={p.label.tip}
        >
          {p.label.text}
          {p.label.share !== null && <Pie share={p.label.share} />}
        </span>
      </Group>
      <Group name="tb-player">
        <button
          type="button"
          className="icon play"
          aria-label={translate(p.playing ? "player.pause" : "player.play")}
          aria-pressed={p.playing}
          disabled={!p.hasRun}
          data-tip={translate(p.playing ? "player.pauseTip" : "player.playTip")}
          onClick={p.onPlay}
        >
          {p.playing ? "❚❚" : "▶"}
        </button>
        <button
          type="button"
          className="now"
          aria-pressed={p.realtime}
          data-tip={translate(p.realtime ? "player.nowOnTip" : "player.nowOffTip")}
          onClick={p.onRealtime}
        >
          {translate("player.now")}
        </button>
        {/* biome-ignore lint/a11y/useSemanticElements: joined toolbar buttons, not a form's <fieldset>. */}
        <div className="joined speeds" role="group" aria-label={translate("player.group")}>
          {playSpeeds.map((s) => (
            <button
              key={s}
              type="button"
              aria-pressed={p.speed === s}
              data-tip={translate("player.speedTip", { h: 3 * s })}
              onClick={() => p.onSpeed(s)}
            >
              {s}×
            </button>
          ))}
        </div>
      </Group>
      <Group name="tb-model">
        <select
          className="model-choice"
          aria-label={translate("model.choice")}
          data-tip={modelChoiceTip(p.models, p.model)}
          value={p.model}
          onChange={(e) => p.onModel(e.currentTarget.value)}
        >
          {models.map((m) => (
            <option key={m.id} value={m.id} disabled={!m.newest && m.id !== p.model && p.models !== undefined} title={modelOptionTip(m)}>
              {m.label}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="icon"
          aria-label={translate("model.dialogButton")}
          data-tip={translate("model.dialogTitle")}
          onClick={p.onModelsDialog}
        >
          ⓘ
        </button>
      </Group>
    </>
  );
}
