// The cards that open the page: the welcome card (first start in the shell), the mode chooser and
// the first-run card.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { errorText, sendJson } from "../api/http";
import { rich, translate } from "../i18n/messages";
import type { Settings, SettingsReply } from "../shell/types";
import { passProgress, passText } from "../downloads/pass_text";
import type { FirstRun, FirstRunRow } from "../downloads/status_view";
import { ProgressBar } from "./Downloads";

// The cards take the keyboard: no key goes past them to the page.
const holdKeys = (event: KeyboardEvent): void => {
  event.stopPropagation();
  if (event.key === "Escape") event.preventDefault();
};

export function WelcomeCard(props: { dataDir: string; onWelcomed: (s: Settings) => void; onPrivacy: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const start = useRef<HTMLButtonElement>(null);
  useEffect(() => start.current?.focus(), []);
  const go = async (): Promise<void> => {
    setBusy(true);
    setError(null);
    try {
      const reply = await sendJson<SettingsReply>("PUT", "/api/settings", { welcomed: true });
      props.onWelcomed(reply.settings);
    } catch (e) {
      setError(translate("app.settingsError", { message: errorText(e) }));
      setBusy(false);
    }
  };
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the layer only holds the page's keys back while the card is open; it is no control.
    <div className="modal-layer" onKeyDownCapture={holdKeys} onKeyDown={holdKeys}>
      <section className="card welcome-card panel" role="dialog" aria-modal="true" aria-labelledby="welcome-title">
        <div className="card-product">{translate("app.name")}</div>
        <h1 id="welcome-title">{translate("welcome.title")}</h1>
        <p>{translate("welcome.downloads")}</p>
        <p>
          {translate("welcome.private")}{" "}
          {/* biome-ignore lint/a11y/useValidAnchor: a link within the sentence that leads to the privacy note, shown in place. */}
          <a
            href="#privacy"
            onClick={(e) => {
              e.preventDefault();
              props.onPrivacy();
            }}
          >
            {translate("welcome.privacy")}
          </a>
        </p>
        <p className="welcome-dir">{translate("welcome.dir", { dir: props.dataDir })}</p>
        {error && <p className="card-error">{error}</p>}
        <button ref={start} type="button" className="primary" disabled={busy} onClick={() => void go()}>
          {translate("welcome.start")}
        </button>
      </section>
    </div>
  );
}

export function ModeChooser({ onChoose }: { onChoose: (mode: "weather" | "vr") => void }) {
  const cards = useRef<(HTMLButtonElement | null)[]>([]);
  useEffect(() => cards.current[0]?.focus(), []);
  const move = (event: KeyboardEvent): void => {
    const step = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[event.key];
    holdKeys(event);
    if (step === undefined) return;
    event.preventDefault();
    const active = document.activeElement;
    const at = active instanceof HTMLButtonElement ? cards.current.indexOf(active) : -1;
    const next = (((at < 0 ? 0 : at + step) % 2) + 2) % 2;
    cards.current[next]?.focus();
  };
  const kbd = { kbd: (content: string, i: number) => <kbd key={i}>{content}</kbd> };
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the arrows move the focus between the cards' buttons, which are the controls.
    <div className="modal-layer" onKeyDown={move}>
      <section className="card mode-chooser panel" role="dialog" aria-modal="true" aria-labelledby="modes-title">
        <div className="card-product">{translate("app.name")}</div>
        <h1 id="modes-title">{translate("modes.question")}</h1>
        <div className="mode-cards">
          {(["weather", "vr"] as const).map((mode, i) => (
            <button
              key={mode}
              type="button"
              className="mode-card"
              ref={(el) => {
                cards.current[i] = el;
              }}
              onClick={() => onChoose(mode)}
            >
              <strong>{translate(`modes.${mode}`)}</strong>
              <span>{translate(`modes.${mode}Text`)}</span>
            </button>
          ))}
        </div>
        <p className="card-note">{rich("modes.later", kbd)}</p>
      </section>
    </div>
  );
}

function FirstRunLine(p: { name: string; row: FirstRunRow; idle: string; now: number }) {
  const { row } = p;
  return (
    <li className={`first-run-row${row.done ? " done" : ""}`}>
      <strong>
        {row.done && translate("firstRun.doneMark")}
        {p.name}
      </strong>
      {row.done ? (
        <span className="first-run-state">{translate("firstRun.done")}</span>
      ) : row.pass ? (
        <>
          <ProgressBar value={passProgress(row.pass)} />
          <span className="first-run-state">{passText(row.pass, p.now)}</span>
        </>
      ) : row.error ? (
        <span className="first-run-state card-error">{translate("firstRun.retrying", { error: row.error })}</span>
      ) : (
        <span className="first-run-state">{p.idle}</span>
      )}
    </li>
  );
}

// Over the page at the very first start, until the land and a first run are in; it goes by itself
// when both are, or for the page's life on "Continue without" once something failed.
export function FirstRunCard(p: { state: FirstRun; landShown: boolean; gfsName: string; onContinue: () => void }) {
  const { state } = p;
  const stuck = state.stuck.land || state.stuck.run;
  const box = useRef<HTMLElement>(null);
  useEffect(() => box.current?.focus(), []);
  const now = Date.now();
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the layer only holds the page's keys back while the card is open; it is no control.
    <div className="modal-layer" onKeyDownCapture={holdKeys} onKeyDown={holdKeys}>
      <section
        ref={box}
        className="card first-run-card panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby="first-run-title"
        tabIndex={-1}
      >
        <div className="card-product">{translate("app.name")}</div>
        <h1 id="first-run-title">{translate("firstRun.title")}</h1>
        <p>{translate("firstRun.intro")}</p>
        <ul className="first-run-rows">
          {p.landShown && (
            <FirstRunLine name={translate("firstRun.land")} row={state.land} idle={translate("firstRun.waiting")} now={now} />
          )}
          <FirstRunLine
            name={translate("firstRun.run", { model: p.gfsName })}
            row={state.run}
            idle={translate("firstRun.looking")}
            now={now}
          />
        </ul>
        <p>{translate("firstRun.rest")}</p>
        {stuck && (
          <>
            <p>
              {translate("firstRun.tryAgain")}
              {state.stuck.land && ` ${translate("firstRun.noLand")}`}
              {state.stuck.run && ` ${translate("firstRun.noRun")}`}
            </p>
            <button type="button" className="primary first-run-continue" onClick={p.onContinue}>
              {translate("firstRun.continue")}
            </button>
          </>
        )}
      </section>
    </div>
  );
}
