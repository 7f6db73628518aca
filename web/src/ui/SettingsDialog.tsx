// The settings dialog: a copy of the shell's settings that the rows edit, saved whole when it
// differs; the language and the alarm's switches act at once, outside the copy.
import { useEffect, useState, type ReactNode } from "react";
import { errorText, getJson, sendJson } from "../api/http";
import {
  browserLanguages,
  languageNames,
  languages,
  resolveLanguage,
  setLanguageChoice,
  storedLanguageChoice,
  type LanguageChoice,
} from "../i18n/language";
import { translate } from "../i18n/messages";
import {
  copyOf,
  differs,
  managerName,
  modelIds,
  savedText,
  withDataDir,
  withKey,
  withModel,
  wholeIn,
  type SaveState,
} from "../shell/settings_copy";
import { postMenu } from "../shell/shell";
import type { AppInfo, Settings, SettingsReply } from "../shell/types";
import { keys, read, write } from "../storage/keys";
import { shortName, type ModelInfo, type RunsAnswer } from "../weather/runs";
import type { LabRecord } from "../lab/lab";
import { Dialog } from "./Dialog";
import { onMac } from "./help_tables";
import { LabList } from "./lab/LabList";

function Row({ label, children, name }: { label?: string; children: ReactNode; name: string }) {
  return (
    <div className="settings-row" data-row={name}>
      {label && <span className="settings-label">{label}</span>}
      <div className="settings-value">{children}</div>
    </div>
  );
}

const Note = ({ children }: { children: ReactNode }) => <p className="settings-note">{children}</p>;

// A whole number in a range, typed as text: the copy takes it only when it is one.
function NumberField(p: {
  label: string;
  value: number;
  lo: number;
  hi: number;
  onValue: (n: number) => void;
  onValid: (ok: boolean) => void;
}) {
  const [text, setText] = useState(String(p.value));
  useEffect(() => setText(String(p.value)), [p.value]);
  const bad = wholeIn(text, p.lo, p.hi) === null;
  return (
    <input
      type="number"
      min={p.lo}
      max={p.hi}
      step={1}
      aria-label={p.label}
      aria-invalid={bad}
      title={bad ? translate("app.settings.badNumber", { lo: p.lo, hi: p.hi }) : undefined}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        const n = wholeIn(e.target.value, p.lo, p.hi);
        p.onValid(n !== null);
        if (n !== null) p.onValue(n);
      }}
    />
  );
}

function Switch(p: { label: string; on: boolean; disabled?: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="settings-check">
      <input type="checkbox" checked={p.on} disabled={p.disabled} onChange={(e) => p.onChange(e.target.checked)} />
      {p.label}
    </label>
  );
}

function AlarmSwitches() {
  const [sail, setSail] = useState(() => read(keys.alarmSail));
  const [sound, setSound] = useState(() => read(keys.alarmSound));
  const [notify, setNotify] = useState(() => read(keys.alarmNotify));
  const set =
    (key: typeof keys.alarmSail, setter: (on: boolean) => void) =>
    (on: boolean): void => {
      write(key, on);
      setter(on);
    };
  return (
    <>
      <Switch label={translate("app.settings.alarmSail")} on={sail} onChange={set(keys.alarmSail, setSail)} />
      <Switch label={translate("app.settings.alarmSound")} on={sound} disabled={!sail} onChange={set(keys.alarmSound, setSound)} />
      <Switch label={translate("app.settings.alarmNotify")} on={notify} disabled={!sail} onChange={set(keys.alarmNotify, setNotify)} />
      <Note>{translate("app.settings.alarmSailNote")}</Note>
    </>
  );
}

export function SettingsDialog(p: {
  app: AppInfo;
  settings: Settings;
  onSettings: (s: Settings) => void;
  onDownloads: () => void;
  onClose: () => void;
  lab?: LabRecord;
}) {
  const lab = p.lab ?? { plugins: null, tools: [], dialogs: [] };
  const [copy, setCopy] = useState<Settings>(() => copyOf(p.settings));
  const [state, setState] = useState<SaveState>({ kind: "idle" });
  const [invalid, setInvalid] = useState<Record<string, boolean>>({});
  const [models, setModels] = useState<ModelInfo[]>([]);

  // The models' labels, once: the runs list without a model named answers for GFS.
  useEffect(() => {
    const abort = new AbortController();
    getJson<RunsAnswer>("/api/runs", abort.signal)
      .then((a) => setModels(a.models ?? []))
      .catch(() => undefined);
    return () => abort.abort();
  }, []);

  const change = (next: Settings): void => {
    setCopy(next);
    setState({ kind: "idle" });
  };
  const valid = (name: string) => (ok: boolean) => {
    setInvalid((v) => ({ ...v, [name]: !ok }));
    setState({ kind: "idle" });
  };
  const label = (id: string): string => models.find((m) => m.id === id)?.label ?? id;

  const save = async (): Promise<void> => {
    setState({ kind: "busy" });
    try {
      const reply = await sendJson<SettingsReply>("PUT", "/api/settings", copy);
      p.onSettings(reply.settings);
      setCopy(copyOf(reply.settings));
      setState({ kind: "saved", text: savedText(reply, label) });
    } catch (e) {
      setState({ kind: "error", message: translate("app.settingsError", { message: errorText(e) }) });
    }
  };

  const app = p.app;
  const fetching = copy.fetch !== false;
  const ownDir = app.defaultDataDir ?? app.dataDir;
  const dataDir = typeof copy.dataDir === "string" ? copy.dataDir : "";
  const chosen = copy.models ?? ["gfs"];
  const ids = modelIds(
    models.map((m) => m.id),
    p.settings.models ?? [],
  );
  const systemName = languageNames[resolveLanguage("system", browserLanguages())];
  const manager = managerName(app.platform);
  const canSave = differs(copy, p.settings) && state.kind !== "busy" && !Object.values(invalid).some(Boolean);

  const actions = (
    <>
      {state.kind === "saved" && <span className="settings-state saved">{state.text}</span>}
      {state.kind === "error" && <span className="settings-state error">{state.message}</span>}
      {state.kind === "busy" && <span className="settings-state">{translate("app.settings.saving")}</span>}
      <button type="button" onClick={p.onDownloads}>
        {translate("app.settings.downloads")}
      </button>
      <button type="button" onClick={p.onClose}>
        {translate("app.settings.close")}
      </button>
      <button type="button" className="primary" disabled={!canSave} onClick={() => void save()}>
        {translate("app.settings.save")}
      </button>
    </>
  );

  return (
    <Dialog name="settings" title={translate("app.settings.title")} onClose={p.onClose} actions={actions}>
      <div className="settings-rows">
        <Note>{translate("app.settings.about", { version: app.version, platform: app.platform, port: app.port })}</Note>
        {app.port !== app.wantedPort && (
          <p className="settings-note error">{translate("app.settings.portTaken", { wanted: app.wantedPort, port: app.port })}</p>
        )}
        <Note>{app.land !== null ? translate("app.settings.land", { land: app.land }) : translate("app.settings.noLand")}</Note>
        <Row name="language" label={translate("app.settings.language")}>
          <select
            aria-label={translate("app.settings.language")}
            value={storedLanguageChoice()}
            onChange={(e) => setLanguageChoice(e.target.value as LanguageChoice)}
          >
            <option value="system">{translate("app.settings.languageSystem", { language: systemName })}</option>
            {languages.map((code) => (
              <option key={code} value={code}>
                {languageNames[code]}
              </option>
            ))}
          </select>
          <Note>{translate("app.settings.languageNote")}</Note>
        </Row>
        <Row name="alarm" label={translate("app.settings.alarm")}>
          <AlarmSwitches />
        </Row>
        <Row name="log" label={translate("app.settings.log")}>
          <code className="settings-path">{app.logDir}</code>
          <button
            type="button"
            title={translate("app.settings.goToTip", { dir: app.logDir, manager })}
            onClick={() => postMenu("log-folder")}
          >
            {translate("app.settings.goTo")}
          </button>
        </Row>
        <Row name="port" label={translate("app.settings.port")}>
          <NumberField
            label={translate("app.settings.port")}
            value={copy.port ?? 8083}
            lo={1024}
            hi={65535}
            onValue={(n) => change(withKey(copy, "port", n))}
            onValid={valid("port")}
          />
          <Note>{translate("app.settings.portNote")}</Note>
        </Row>
        <Row name="dataDir" label={translate("app.settings.dataDir")}>
          <input
            type="text"
            className="settings-path"
            aria-label={translate("app.settings.dataDir")}
            placeholder={ownDir}
            value={dataDir}
            onChange={(e) => change(withDataDir(copy, e.target.value, p.settings))}
          />
          {copy.dataDir != null && (
            <button
              type="button"
              title={translate("app.settings.defaultTip", { dir: ownDir })}
              onClick={() => change(withDataDir(copy, "", p.settings))}
            >
              {translate("app.settings.default")}
            </button>
          )}
          <button
            type="button"
            title={translate("app.settings.goToTip", { dir: app.dataDir, manager })}
            onClick={() => postMenu("data-folder")}
          >
            {translate("app.settings.goTo")}
          </button>
          <Note>{translate("app.settings.dataDirNote", { dir: ownDir })}</Note>
        </Row>
        <Row name="fetch">
          <Switch label={translate("app.settings.fetch")} on={fetching} onChange={(on) => change(withKey(copy, "fetch", on))} />
        </Row>
        <Row name="models" label={translate("app.settings.models")}>
          <div className="settings-models">
            {ids.map((id) => (
              <Switch
                key={id}
                label={shortName(id, models)}
                on={id === "gfs" || chosen.includes(id)}
                disabled={id === "gfs" || !fetching}
                onChange={(on) => change(withModel(copy, id, on))}
              />
            ))}
          </div>
          <Note>{translate("app.settings.gfsAlways")}</Note>
          <Note>{translate("app.settings.modelsNote")}</Note>
        </Row>
        <Row name="forecast" label={translate("app.settings.forecast")}>
          {([10, 16] as const).map((d) => (
            <label key={d} className="settings-check">
              <input
                type="radio"
                name="forecastDays"
                checked={(copy.forecastDays ?? 10) === d}
                disabled={!fetching}
                onChange={() => change(withKey(copy, "forecastDays", d))}
              />
              {translate(d === 10 ? "app.settings.days10" : "app.settings.days16")}
            </label>
          ))}
          <Note>{translate("app.settings.forecastNote")}</Note>
        </Row>
        <Row name="displayOnDemand">
          <Switch
            label={translate("app.settings.onDemand")}
            on={copy.displayOnDemand !== false}
            disabled={!fetching}
            onChange={(on) => change(withKey(copy, "displayOnDemand", on))}
          />
          <Note>{translate("app.settings.onDemandNote")}</Note>
        </Row>
        <Row name="keepDays" label={translate("app.settings.keep")}>
          <NumberField
            label={translate("app.settings.keep")}
            value={copy.keepDays ?? 3}
            lo={1}
            hi={30}
            onValue={(n) => change(withKey(copy, "keepDays", n))}
            onValid={valid("keepDays")}
          />
          <span>{translate("app.settings.days")}</span>
        </Row>
        <Row name="keepGfs">
          <Switch
            label={translate("app.settings.keepGfs")}
            on={copy.keepGfs === true}
            onChange={(on) => change(withKey(copy, "keepGfs", on))}
          />
          <Note>{translate(copy.keepGfs === true ? "app.settings.keepGfsOn" : "app.settings.keepGfsOff")}</Note>
        </Row>
        <Row name="updates" label={translate("app.settings.updates")}>
          {(["stable", "beta"] as const).map((c) => (
            <label key={c} className="settings-check">
              <input
                type="radio"
                name="updateChannel"
                checked={(copy.updateChannel ?? "stable") === c}
                onChange={() => change(withKey(copy, "updateChannel", c))}
              />
              {translate(`app.settings.${c}`)}
            </label>
          ))}
          <Note>{translate("app.settings.updatesNote")}</Note>
        </Row>
        <Row name="telemetry">
          <Switch
            label={translate("app.settings.telemetry")}
            on={copy.telemetry === true}
            onChange={(on) => change(withKey(copy, "telemetry", on))}
          />
          <Note>{translate("app.settings.telemetryNote")}</Note>
        </Row>
        <Note>{translate("app.settings.when")}</Note>
        {lab.plugins && lab.plugins.length > 0 && (
          <Row name="lab" label={translate("app.settings.lab")}>
            <LabList plugins={lab.plugins} tools={lab.tools} mac={onMac(app.platform)} />
          </Row>
        )}
      </div>
    </Dialog>
  );
}
