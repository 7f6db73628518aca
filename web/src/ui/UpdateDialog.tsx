// The update dialog: what is out, the install and its progress. While an install is asked for, the
// page asks the shell's status every second; the dialog stays open until the install ends.
import { useEffect, useReducer } from "react";
import { errorText, getJson, post } from "../api/http";
import { translate } from "../i18n/messages";
import type { Platform, UpdateStatus } from "../shell/types";
import { installButton, installNote, locked, progressText, stepUpdate, updateIdle, youHave } from "../shell/update_flow";
import { Dialog } from "./Dialog";

export const updatePollMs = 1000;

export function UpdateDialog(p: { status: UpdateStatus; platform: Platform; onStatus: (s: UpdateStatus) => void; onClose: () => void }) {
  const [state, dispatch] = useReducer(stepUpdate, updateIdle);
  const status = p.status;
  const { onStatus } = p;

  useEffect(() => dispatch({ kind: "status", status }), [status]);

  useEffect(() => {
    if (!state.busy) return;
    const abort = new AbortController();
    const timer = setInterval(() => {
      getJson<UpdateStatus>("/api/app/update", abort.signal)
        .then(onStatus)
        .catch(() => undefined); // an answer other than 2xx counts as none
    }, updatePollMs);
    return () => {
      clearInterval(timer);
      abort.abort();
    };
  }, [state.busy, onStatus]);

  const install = (): void => {
    dispatch({ kind: "install" });
    post("/api/app/update/install").catch((e: unknown) => dispatch({ kind: "postFailed", error: errorText(e) }));
  };

  const shut = locked(state, status);
  const available = status.available;
  const installing = status.installing;
  const actions = (
    <>
      <button type="button" disabled={shut} onClick={p.onClose}>
        {translate("update.laterButton")}
      </button>
      <button type="button" className="primary" disabled={shut || !available} onClick={install}>
        {installButton(p.platform)}
      </button>
    </>
  );
  return (
    <Dialog
      name="update"
      title={translate("update.title", { version: available?.version ?? status.current })}
      onClose={p.onClose}
      locked={shut}
      actions={actions}
    >
      <p>{youHave(status)}</p>
      {available?.notes && <p className="update-notes">{available.notes}</p>}
      {installing ? (
        <div className="update-progress">
          {installing.total !== null ? <progress value={installing.got} max={installing.total} /> : <progress />}
          <p>{progressText(installing, p.platform)}</p>
        </div>
      ) : (
        <p className="muted">
          {installNote(p.platform)} {translate("update.later")}
        </p>
      )}
      {state.error && <p className="dialog-error">{translate("update.failed", { error: state.error })}</p>}
      {state.staged && <p className="update-staged">{translate("update.staged", { path: state.staged })}</p>}
    </Dialog>
  );
}
