// The donation dialog: the donation service's own panel in a frame, and the way to its page when
// the panel does not come.
import { useEffect, useState } from "react";
import { translate } from "../i18n/messages";
import { donationPanel } from "../shell/shell";
import { Dialog } from "./Dialog";

export const panelLateMs = 15_000;

export function BeerDialog({ onOpenPage, onClose }: { onOpenPage: () => void; onClose: () => void }) {
  const [state, setState] = useState<"loading" | "loaded" | "late">("loading");
  useEffect(() => {
    const timer = setTimeout(() => setState((s) => (s === "loading" ? "late" : s)), panelLateMs);
    return () => clearTimeout(timer);
  }, []);
  const actions = (
    <>
      <span className="muted beer-privacy">{translate("beer.privacy")}</span>
      <button type="button" onClick={onOpenPage}>
        {translate("beer.open")}
      </button>
    </>
  );
  return (
    <Dialog name="beer" title={translate("beer.title")} onClose={onClose} actions={actions}>
      {state === "loading" && <p className="muted">{translate("beer.loading")}</p>}
      {state === "late" && <p className="dialog-warning">{translate("beer.late")}</p>}
      <iframe className="beer-frame" title={translate("beer.frame")} src={donationPanel} onLoad={() => setState("loaded")} />
    </Dialog>
  );
}
