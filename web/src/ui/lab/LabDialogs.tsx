// The plugins' dialogs over the page: a head with the title, the plugin's name and a close button,
// and a container the plugin draws into. Keys inside a dialog stop there; the topmost one also
// holds back the keys pressed outside it, and Escape or a press beside it closes it.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { translate } from "../../i18n/messages";
import { errorText, type Lab, type LabDialog } from "../../lab/lab";
import { Flask } from "./Flask";

function LabDialogView({ lab, dialog, top }: { lab: Lab; dialog: LabDialog; top: boolean }) {
  const box = useRef<HTMLElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const close = (): void => lab.closeDialog(dialog.id);

  useEffect(() => {
    box.current?.focus();
    const container = body.current;
    if (!container) return;
    let cleanUp: unknown;
    try {
      cleanUp = dialog.render(container);
    } catch (e) {
      console.error(`lab plugin ${dialog.plugin}: its dialog`, e);
      setFailed(errorText(e));
    }
    return () => {
      if (typeof cleanUp === "function") lab.guard(dialog.plugin, "closing its dialog", () => (cleanUp as () => void)());
      container.replaceChildren();
    };
  }, [lab, dialog]);

  // The topmost dialog takes every key pressed outside it.
  useEffect(() => {
    if (!top) return;
    const outside = (event: globalThis.KeyboardEvent): void => {
      if (box.current?.contains(event.target as Node)) return;
      event.stopPropagation();
      if (event.key === "Escape") {
        event.preventDefault();
        lab.closeDialog(dialog.id);
      }
    };
    window.addEventListener("keydown", outside, true);
    return () => window.removeEventListener("keydown", outside, true);
  }, [top, lab, dialog.id]);

  const keys = (event: KeyboardEvent): void => {
    event.stopPropagation();
    if (event.key === "Escape" && top) {
      event.preventDefault();
      close();
    }
  };
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the backdrop holds the page's keys back and closes the dialog on a press beside it; it is no control.
    <div
      className="dialog-backdrop lab-backdrop"
      onKeyDown={keys}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <section ref={box} className="dialog panel lab-dialog" role="dialog" aria-modal="true" aria-label={dialog.title} tabIndex={-1}>
        <header className="dialog-head">
          <h2>{dialog.title}</h2>
          <span className="lab-from">
            <Flask /> {dialog.plugin}
          </span>
          <button
            type="button"
            className="dialog-close"
            data-tip={translate("dialog.closeTip")}
            title={translate("dialog.closeTip")}
            onClick={close}
          >
            {translate("dialog.close")}
          </button>
        </header>
        {failed && (
          <p className="dialog-error" role="alert">
            {translate("lab.dialogFailed", { message: failed })}
          </p>
        )}
        <div className="dialog-body lab-body" ref={body} />
      </section>
    </div>
  );
}

export function LabDialogs({ lab, dialogs }: { lab: Lab; dialogs: LabDialog[] }) {
  return (
    <>
      {dialogs.map((d, i) => (
        <LabDialogView key={d.id} lab={lab} dialog={d} top={i === dialogs.length - 1} />
      ))}
    </>
  );
}
