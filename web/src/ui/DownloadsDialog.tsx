// The downloads dialog's body: every model's state, its next run and what it keeps on disk, the
// land's row and the notes; the overview is polled while the dialog is open.
import { useEffect, useState } from "react";
import { translate } from "../i18n/messages";
import { fieldColumns, landLine, modelLines, notes, type PassLine } from "../downloads/overview_rows";
import { askingOverview, OverviewPoller, type OverviewState } from "../downloads/poller";
import { zoneName, type Zone } from "../units/formats";
import type { ModelInfo } from "../weather/runs";
import { ProgressBar } from "./Downloads";
import { useSeconds } from "./use_downloads";

function Pass({ line }: { line: PassLine }) {
  return (
    <div className="dl-pass">
      <ProgressBar value={line.progress} />
      <span className="dl-text">
        {line.text}
        {line.estimate && <span className="dl-estimate">{line.estimate}</span>}
      </span>
    </div>
  );
}

export function DownloadsDialog(p: { models: ModelInfo[] | undefined; zone: Zone; onSettings: (() => void) | null }) {
  const [state, setState] = useState<OverviewState>(askingOverview);
  const now = useSeconds(true);
  useEffect(() => {
    const poller = new OverviewPoller(setState);
    poller.start();
    return () => poller.stop();
  }, []);
  if (state.none) return <p className="downloads-none">{translate("downloads.noOverview")}</p>;
  const o = state.overview;
  const error = state.error && <p className="card-error downloads-error">{state.error}</p>;
  if (!o) {
    return (
      <>
        {error}
        <p className="muted downloads-asking">{translate("downloads.asking")}</p>
      </>
    );
  }
  const lines = modelLines(o, p.models, now, p.zone);
  const land = landLine(o, now, p.zone);
  const star = translate("downloads.onDemandTip");
  return (
    <>
      {error}
      <p className="muted">{translate("downloads.intro")}</p>
      <table className="downloads-table models-table">
        <thead>
          <tr>
            <th>{translate("downloads.model")}</th>
            {fieldColumns.map((f) => (
              <th key={f}>{translate(`downloads.field.${f}`)}</th>
            ))}
            <th>{translate("downloads.now")}</th>
            <th title={translate("downloads.nextTip", { zone: zoneName(now, p.zone) })}>{translate("downloads.next")}</th>
            <th>{translate("downloads.disk")}</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((l) => (
            <tr key={l.id} data-model={l.id} className={l.off ? "off" : undefined}>
              <td>
                <strong>{l.name}</strong>
              </td>
              {fieldColumns.map((f) => (
                <td key={f} className="dl-field" data-field={f}>
                  {l.fields[f].mark}
                  {l.fields[f].star && <sup title={star}>*</sup>}
                </td>
              ))}
              <td className="dl-now">
                {l.now.message ?? (
                  <>
                    {l.now.passes.map((line) => (
                      <Pass key={line.text} line={line} />
                    ))}
                    {l.now.state && <div className="dl-state">{l.now.state}</div>}
                    {l.now.error && (
                      <div className="dl-error" title={l.now.error.whole}>
                        {l.now.error.text}
                      </div>
                    )}
                  </>
                )}
              </td>
              <td className="dl-next">{l.next}</td>
              <td className="dl-disk">
                {l.disk.size && <div>{l.disk.size}</div>}
                <div className="muted">{l.disk.runs}</div>
              </td>
            </tr>
          ))}
          <tr className="dl-land" data-model="land">
            <td>
              <strong>{translate("downloads.land")}</strong>
              <div className="muted">{land.storage}</div>
            </td>
            <td colSpan={fieldColumns.length + 3} className="dl-now">
              {land.pass && <Pass line={land.pass} />}
              <div className="dl-state">{land.index}</div>
              {land.error && (
                <div className="dl-error" title={land.error.whole}>
                  {land.error.text}
                </div>
              )}
              <div className="dl-state">{land.coast}</div>
            </td>
          </tr>
        </tbody>
      </table>
      <div className="downloads-notes">
        {notes(o).map((n) => (
          <p key={n} className="muted">
            {n}
          </p>
        ))}
      </div>
      {p.onSettings && (
        <button type="button" className="downloads-settings" onClick={p.onSettings}>
          {translate("downloads.settings")}
        </button>
      )}
    </>
  );
}
