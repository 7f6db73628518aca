// The one dialog frame: a modal layer over the page, its title and close button; Escape closes it,
// the focus stays inside, and no key reaches the page's keys while it is open.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { translate } from "../i18n/messages";

const focusable =
  "button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

// Tab and Shift+Tab wrap around the dialog's controls.
export function wrapFocus(box: HTMLElement, backwards: boolean): HTMLElement | null {
  const items = [...box.querySelectorAll<HTMLElement>(focusable)];
  if (items.length === 0) return box;
  const at = items.indexOf(document.activeElement as HTMLElement);
  if (backwards) return at <= 0 ? items[items.length - 1] : null;
  return at === -1 || at === items.length - 1 ? items[0] : null;
}

export function Dialog(p: {
  name: string;
  title: string;
  onClose: () => void;
  children: ReactNode;
  wide?: boolean;
  // A press on the layer around the dialog closes it too.
  outsideCloses?: boolean;
}) {
  const box = useRef<HTMLElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    box.current?.focus();
    return () => before?.focus?.();
  }, []);
  const keys = (event: KeyboardEvent): void => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      p.onClose();
      return;
    }
    if (event.key === "Tab" && box.current) {
      const next = wrapFocus(box.current, event.shiftKey);
      if (next) {
        event.preventDefault();
        next.focus();
      }
    }
  };
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the layer holds the page's keys back while the dialog is open; it is no control.
    <div
      className="modal-layer"
      onKeyDown={keys}
      onMouseDown={(event) => {
        if (p.outsideCloses && event.target === event.currentTarget) p.onClose();
      }}
    >
      <section
        ref={box}
        className={`dialog panel ${p.name}-dialog${p.wide ? " wide" : ""}`}
        role="dialog"
        aria-modal="true"
        aria-label={p.title}
        tabIndex={-1}
      >
        <header className="dialog-head">
          <h2>{p.title}</h2>
          <button
            type="button"
            className="dialog-close"
            data-tip={translate("dialog.closeTip")}
            title={translate("dialog.closeTip")}
            onClick={p.onClose}
          >
            {translate("dialog.close")}
          </button>
        </header>
        <div className="dialog-body">{p.children}</div>
      </section>
    </div>
  );
}
