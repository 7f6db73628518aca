// The plugins as the help's lab section and the settings' Lab row list them: each with its state
// and its tools' keys, then how to load a new one.
import { Fragment } from "react";
import { translate } from "../../i18n/messages";
import { hostVersion, type LabPlugin, type LabTool, type PluginState } from "../../lab/lab";
import { Flask } from "./Flask";

export function stateText(state: PluginState): string {
  switch (state.kind) {
    case "loading":
      return translate("lab.loading");
    case "loaded":
      return translate("lab.loaded");
    case "failed":
      return translate("lab.failed", { message: state.message });
    case "host":
      return translate("lab.host", { wanted: state.wanted ?? "?", host: hostVersion });
  }
}

export function LabList({ plugins, tools, mac }: { plugins: LabPlugin[]; tools: LabTool[]; mac: boolean }) {
  return (
    <div className="lab-list">
      <ul>
        {plugins.map((p) => (
          <li key={p.name} data-plugin={p.name}>
            <Flask /> <b>{p.title}</b> <span className="lab-name">{p.version ? `${p.name} ${p.version}` : p.name}</span>
            {" · "}
            <span className="lab-state">{stateText(p.state)}</span>
            {tools
              .filter((t) => t.plugin === p.name && t.shortcut)
              .map((t) => (
                <Fragment key={t.key}>
                  {" · "}
                  <kbd>{t.shortcut}</kbd> {t.title}
                </Fragment>
              ))}
          </li>
        ))}
      </ul>
      <p className="lab-note">{translate("lab.note", { how: translate(mac ? "lab.reloadMac" : "lab.reloadOther") })}</p>
    </div>
  );
}
