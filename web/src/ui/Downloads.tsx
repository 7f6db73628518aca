// The downloads as the page shows them all the time: a progress bar, the forecast bar under the
// toolbar and the strip at the top of the dock. Both open the downloads dialog.
import { translate } from "../i18n/messages";
import type { Bar, Strip } from "../downloads/status_view";

export function ProgressBar({ value }: { value: number }) {
  const percent = Math.round(Math.max(0, Math.min(1, value)) * 100);
  return (
    <div className="dl-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
      <div className="dl-bar-fill" style={{ width: `${percent}%` }} />
    </div>
  );
}

export function ForecastBar({ bar, onOpen }: { bar: Bar; onOpen: () => void }) {
  return (
    <button type="button" className="forecast-bar panel" data-tip={translate("dl.tip")} title={translate("dl.tip")} onClick={onOpen}>
      <span className="forecast-bar-text">{bar.text}</span>
      <ProgressBar value={bar.progress} />
    </button>
  );
}

export function DownloadsStrip({ strip, onOpen }: { strip: Strip; onOpen: () => void }) {
  if (strip.passes.length === 0 && strip.warnings.length === 0) return null;
  return (
    // A click anywhere on the strip opens the dialog; its button is the same for the keyboard.
    // biome-ignore lint/a11y/useKeyWithClickEvents: the strip's own button gives the keyboard the same action.
    <div className="downloads-strip panel" role="status" aria-label={translate("dl.strip")} title={translate("dl.tip")} onClick={onOpen}>
      {strip.passes.map((r) => (
        <div key={r.key} className="dl-pass">
          <span className="dl-text">
            {r.name !== null && <strong>{r.name} · </strong>}
            {r.text}
          </span>
          <ProgressBar value={r.progress} />
        </div>
      ))}
      {strip.warnings.map((w) => (
        <p key={w} className="dl-warning">
          {w}
        </p>
      ))}
      <button type="button" className="dl-all">
        {translate("dl.all")} ›
      </button>
    </div>
  );
}
