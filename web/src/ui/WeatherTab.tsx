// The weather tab of the panel: the model and the compared one, the runs table, sea only, the
// overlay field, the isobars and how the wind shows.
import { translate } from "../i18n/messages";
import type { FieldKind } from "../weather/fields";
import type { BlendBar } from "../weather/blend_bar";
import type { RunsRow } from "../weather/runs_table";
import type { ModelInfo } from "../weather/runs";
import { modelOptionTip } from "./TimeControls";

export interface WeatherTabProps {
  models: ModelInfo[] | undefined;
  model: string;
  onModel: (id: string) => void;
  onModelsDialog: () => void;
  cmp: string | null;
  onCompare: (id: string | null) => void;
  rows: RunsRow[];
  // Under the table: the shown model's download pass, and in VR with GFS the game's blend.
  pass: string | null;
  blend: BlendBar | null;
  clip: boolean;
  onClip: (on: boolean) => void;
  pressed: FieldKind[];
  reasons: Partial<Record<FieldKind, string | null>>;
  onField: (k: FieldKind) => void;
  overlay: boolean;
  onOverlayOff: () => void;
  isobars: boolean;
  hasPressure: boolean;
  onIsobars: (on: boolean) => void;
  // The compared model's short name, when one is set.
  comparedName: string | null;
  particles: boolean;
  onParticles: () => void;
  glyphs: "off" | "barbs" | "arrows";
  onGlyphs: (mode: "barbs" | "arrows") => void;
  velocity: number;
  onVelocity: (v: number) => void;
  density: number;
  onDensity: (d: number) => void;
}

const densities = [
  [0.5, "weather.densityLow"],
  [1, "weather.densityNormal"],
  [2, "weather.densityHigh"],
] as const;

const overlayKinds: FieldKind[] = ["wind", "pressure", "clouds", "rain", "temp", "diff"];

export function WeatherTab(p: WeatherTabProps) {
  const models = p.models ?? [];
  const comparable = models.filter((m) => m.newest && m.id !== p.model);
  return (
    <div className="weather-tab">
      <div className="row" data-row="model">
        <span className="row-label">{translate("weather.model")}</span>
        <select aria-label={translate("model.choice")} value={p.model} onChange={(e) => p.onModel(e.currentTarget.value)}>
          {(models.length > 0 ? models : [{ id: "gfs", label: "GFS 0.25°" } as ModelInfo]).map((m) => (
            <option key={m.id} value={m.id} disabled={!m.newest && m.id !== p.model && models.length > 0} title={modelOptionTip(m)}>
              {m.label}
            </option>
          ))}
        </select>
        <button type="button" className="icon" aria-label={translate("model.dialogButton")} onClick={p.onModelsDialog}>
          ⓘ
        </button>
      </div>
      <div className="row" data-row="compare">
        <span className="row-label">{translate("weather.compare")}</span>
        <select value={p.cmp ?? ""} onChange={(e) => p.onCompare(e.currentTarget.value || null)}>
          <option value="">{translate("weather.none")}</option>
          {comparable.map((m) => (
            <option key={m.id} value={m.id}>
              {m.label}
            </option>
          ))}
        </select>
      </div>
      <div className="row" data-row="runs">
        <span className="row-label">{translate("weather.runs")}</span>
        <table className="runs-table">
          <tbody>
            {p.rows.map((r) => (
              <tr key={r.cycle} title={r.tip} data-state={r.state.split(" ")[0]}>
                <td>{r.label}</td>
                <td>
                  {r.received}/{r.expected}
                </td>
                <td>{r.state}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {p.pass && <div className="runs-pass">{p.pass}</div>}
        {p.blend && (
          <div className="blend-bar" title={p.blend.tip}>
            <span>{translate("runs.now")}</span>
            {p.blend.from && <span className="from">{p.blend.from}</span>}
            <span className="share-bar" role="img" aria-label={p.blend.percent}>
              <span style={{ width: `${Math.round(p.blend.share * 100)}%` }} />
            </span>
            <span className="to">{p.blend.to}</span>
            <span className="share">{p.blend.percent}</span>
            <span className="text">{p.blend.text}</span>
          </div>
        )}
      </div>
      <div className="row" data-row="land">
        <span className="row-label">{translate("weather.land")}</span>
        <button type="button" aria-pressed={p.clip} onClick={() => p.onClip(!p.clip)}>
          {translate("weather.seaOnly")}
        </button>
      </div>
      <div className="row" data-row="overlay">
        <span className="row-label">{translate("weather.overlay")}</span>
        {overlayKinds
          .filter((k) => k !== "diff" || p.cmp)
          .map((k) => (
            <button
              key={k}
              type="button"
              data-field={k}
              aria-pressed={p.pressed.includes(k)}
              disabled={(p.reasons[k] ?? null) !== null}
              title={p.reasons[k] ?? undefined}
              onClick={() => p.onField(k)}
            >
              {translate(`overlay.${k}`)}
            </button>
          ))}
        <button type="button" aria-pressed={!p.overlay} onClick={p.onOverlayOff}>
          {translate("weather.off")}
        </button>
      </div>
      <div className="row" data-row="lines">
        <span className="row-label">{translate("weather.lines")}</span>
        <button
          type="button"
          data-tip={
            p.comparedName
              ? translate("weather.isobarsComparedTip", { step: 4, model: p.comparedName })
              : translate("weather.isobarsTip", { step: 4 })
          }
          aria-pressed={p.isobars}
          disabled={!p.hasPressure}
          onClick={() => p.onIsobars(!p.isobars)}
        >
          {translate("weather.isobars")}
        </button>
      </div>
      <div className="row" data-row="wind">
        <span className="row-label">{translate("weather.wind")}</span>
        <button type="button" aria-pressed={p.particles} onClick={p.onParticles}>
          {translate("weather.particles")}
        </button>
        {(["barbs", "arrows"] as const).map((m) => (
          <button key={m} type="button" data-glyphs={m} aria-pressed={p.glyphs === m} onClick={() => p.onGlyphs(m)}>
            {translate(`weather.${m}`)}
          </button>
        ))}
      </div>
      {p.particles && (
        <>
          <div className="row" data-row="particles">
            <span className="row-label">{translate("weather.particles")}</span>
            <input
              type="range"
              min={0.2}
              max={3}
              step={0.1}
              value={p.velocity}
              aria-label={translate("weather.particles")}
              onChange={(e) => p.onVelocity(Number(e.currentTarget.value))}
            />
            <span>×{p.velocity.toFixed(1)}</span>
          </div>
          <div className="row" data-row="density">
            <span className="row-label">{translate("weather.density")}</span>
            {densities.map(([d, key]) => (
              <button key={d} type="button" aria-pressed={p.density === d} onClick={() => p.onDensity(d)}>
                {translate(key)}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
