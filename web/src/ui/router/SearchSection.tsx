// The search section: the steps (presets or the custom editor), the GFS steps, the search box and
// the resolution.
import { useState } from "react";
import { parseSteps, stepMinutes } from "../../hash/steps";
import type { View } from "../../hash/view";
import { translate } from "../../i18n/messages";
import { sectors } from "../../router/body";
import { addTier, boxFromField, readRows, type TierRow } from "../../router/tiers_editor";
import type { SetView } from "./Rows";

export const presetButtons = ["progressive", "5m", "10m", "20m"] as const;
export const presetLabels: Record<string, string> = {
  progressive: "10 min → 1 h",
  "5m": "5 min",
  "10m": "10 min",
  "20m": "20 min",
  fine: "2 → 30 min",
};
const presetTitles: Record<string, string> = {
  progressive: "steps of 10 minutes to 6 h, 20 minutes to 24 h and an hour after",
  "5m": "5-minute steps over the whole route",
  "10m": "10-minute steps over the whole route",
  "20m": "20-minute steps over the whole route",
};

const stepLabel = (m: number): string =>
  m >= 60 && m % 60 === 0 ? translate("router.hours", { n: m / 60 }) : translate("router.minutes", { n: m });

export function stepsWords(steps: string): string {
  if (Object.hasOwn(presetLabels, steps)) return presetLabels[steps];
  const tiers = parseSteps(steps) ?? [];
  return tiers
    .map(([u, s]) =>
      u === null
        ? translate("router.stepsThen", { step: stepLabel(s) })
        : translate("router.stepsTo", { step: stepLabel(s), until: `${u} h` }),
    )
    .join(", ");
}

export function searchSummary(view: View): string {
  const parts = [stepsWords(view.steps)];
  if (view.model === "gfs") parts.push(view.wstep === 3 ? "GFS 3 h" : "GFS 1 h");
  parts.push(`box ${view.box >= 180 ? "none" : `${view.box}°`}`);
  parts.push(view.res.toUpperCase());
  return parts.join(" · ");
}

export function SearchSection(p: { view: View; setView: SetView; custom: TierRow[] | null; onCustom: (rows: TierRow[] | null) => void }) {
  const v = p.view;
  const rows = p.custom;
  const read = rows ? readRows(rows) : null;
  const problem = read && "problem" in read ? read.problem : null;
  const [boxText, setBoxText] = useState<string | null>(null);
  const preset = (presetButtons as readonly string[]).includes(v.steps);
  const edit = (next: TierRow[]): void => {
    p.onCustom(next);
    const r = readRows(next);
    if ("steps" in r) p.setView((w) => ({ ...w, steps: r.steps }));
  };
  return (
    <div className="search-rows">
      <div className="row" data-row="steps">
        <span className="row-label">{translate("router.steps")}</span>
        {presetButtons.map((k) => (
          <button
            type="button"
            key={k}
            aria-pressed={rows === null && v.steps === k}
            title={presetTitles[k]}
            onClick={() => {
              p.onCustom(null);
              p.setView((w) => ({ ...w, steps: k, substep: 60 }));
            }}
          >
            {presetLabels[k]}
          </button>
        ))}
        <button
          type="button"
          aria-pressed={rows !== null}
          onClick={() => {
            if (rows !== null) {
              p.onCustom(null);
              p.setView((w) => ({ ...w, steps: preset ? w.steps : "progressive", substep: 60 }));
            } else {
              const tiers = parseSteps(v.steps) ?? [[null, 60]];
              p.onCustom(tiers.map(([u, s]) => ({ until: u === null ? "" : String(u), step: s })));
            }
          }}
        >
          {translate("router.custom")}
        </button>
      </div>
      {rows && (
        <div className="tiers">
          {rows.map((r, i) => {
            const last = i === rows.length - 1;
            return (
              <div className="row tier" key={i}>
                <span>{translate("router.every")}</span>
                <select
                  aria-label={`${translate("router.every")} ${i + 1}`}
                  value={r.step}
                  onChange={(e) => edit(rows.map((x, j) => (j === i ? { ...x, step: Number(e.currentTarget.value) } : x)))}
                >
                  {stepMinutes.map((m) => (
                    <option key={m} value={m}>
                      {stepLabel(m)}
                    </option>
                  ))}
                </select>
                {!last ? (
                  <>
                    <span>{translate("router.until")}</span>
                    <input
                      type="number"
                      aria-label={`${translate("router.until")} ${i + 1}`}
                      value={r.until}
                      onChange={(e) => edit(rows.map((x, j) => (j === i ? { ...x, until: e.currentTarget.value } : x)))}
                    />
                    <span>h</span>
                    <button type="button" aria-label={translate("router.removeTier")} onClick={() => edit(rows.filter((_, j) => j !== i))}>
                      ×
                    </button>
                  </>
                ) : (
                  <>
                    <span>{translate(rows.length === 1 ? "router.whole" : "router.after")}</span>
                    {rows.length < 8 && (
                      <button type="button" onClick={() => edit(addTier(rows))}>
                        {translate("router.addTier")}
                      </button>
                    )}
                  </>
                )}
              </div>
            );
          })}
          <div className="row">
            <span>{translate("router.pieces")}</span>
            <button type="button" aria-pressed={v.substep === 60} onClick={() => p.setView((w) => ({ ...w, substep: 60 }))}>
              1 h
            </button>
            <button type="button" aria-pressed={v.substep === 20} onClick={() => p.setView((w) => ({ ...w, substep: 20 }))}>
              20 min
            </button>
          </div>
          {problem && (
            <div className="row-note error tiers-problem" role="alert">
              {problem}
            </div>
          )}
        </div>
      )}
      {v.model === "gfs" && (
        <div className="row" data-row="wstep">
          <span className="row-label">{translate("router.gfsSteps")}</span>
          <button type="button" aria-pressed={v.wstep === 3} onClick={() => p.setView((w) => ({ ...w, wstep: 3 }))}>
            {translate("router.gfs3")}
          </button>
          <button type="button" aria-pressed={v.wstep === 1} onClick={() => p.setView((w) => ({ ...w, wstep: 1 }))}>
            {translate("router.gfs1")}
          </button>
        </div>
      )}
      <div className="row" data-row="box">
        <span className="row-label">{translate("router.box")}</span>
        {[10, 20, 40].map((b) => (
          <button type="button" key={b} aria-pressed={v.box === b} onClick={() => p.setView((w) => ({ ...w, box: b }))}>
            {b}°
          </button>
        ))}
        <input
          type="text"
          inputMode="numeric"
          className="box-field"
          aria-label={translate("router.boxOther")}
          placeholder={translate("router.boxOther")}
          title={v.box >= 180 ? translate("router.boxNone") : undefined}
          value={boxText ?? ([10, 20, 40].includes(v.box) ? "" : v.box >= 180 ? "none" : String(v.box))}
          onChange={(e) => setBoxText(e.currentTarget.value.replace(/\D/g, "").slice(0, 3))}
          onBlur={() => {
            if (boxText === null) return;
            const box = boxFromField(boxText);
            setBoxText(null);
            p.setView((w) => ({ ...w, box }));
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
        />
      </div>
      <div className="row" data-row="resolution">
        <span className="row-label">{translate("router.resolution")}</span>
        {(Object.keys(sectors) as (keyof typeof sectors)[]).map((r) => (
          <button
            type="button"
            key={r}
            aria-pressed={v.res === r}
            title={translate("router.resolutionTip", { n: sectors[r].toLocaleString("en").replace(/,/g, " ") })}
            onClick={() => p.setView((w) => ({ ...w, res: r }))}
          >
            {r.toUpperCase()}
          </button>
        ))}
      </div>
    </div>
  );
}

export const customProblem = (rows: TierRow[] | null): string | null => {
  if (!rows) return null;
  const r = readRows(rows);
  return "problem" in r ? r.problem : null;
};
