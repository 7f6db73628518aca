// The cards that open the page: the welcome card (first start in the shell) and the mode chooser.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { errorText, sendJson } from "../api/http";
import { rich, translate } from "../i18n/messages";
import type { Settings, SettingsReply } from "../shell/types";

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
