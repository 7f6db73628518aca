// The update dialog's state: an install asked for and not failed (busy), and the error to show;
// when the dialog opens by itself; and the texts that depend on the platform.
import { translate } from "../i18n/messages";
import type { Platform, UpdateStatus } from "./types";

export interface UpdateState {
  busy: boolean;
  error: string | null;
  staged?: string; // the install ended with the package kept there, for the user to install
}

export const updateIdle: UpdateState = { busy: false, error: null };

export type UpdateEvent = { kind: "install" } | { kind: "postFailed"; error: string } | { kind: "status"; status: UpdateStatus };

export function stepUpdate(state: UpdateState, event: UpdateEvent): UpdateState {
  switch (event.kind) {
    case "install":
      return { busy: true, error: null };
    case "postFailed":
      return { busy: false, error: event.error };
    case "status": {
      // A status tells the end of an install only while one was asked for: an error left from an
      // earlier check or install does not end a dialog that is not busy, nor show in it.
      const s = event.status;
      if (state.busy && s.error && !s.installing) return { busy: false, error: s.error };
      if (state.busy && s.staged && !s.installing) return { busy: false, error: null, staged: s.staged };
      return state;
    }
  }
}

// While an install runs the buttons are off and the dialog stays open.
export function locked(state: UpdateState, status: UpdateStatus | null): boolean {
  return state.busy || (status?.installing ?? null) !== null;
}

// Opens by itself once per page life, for an update found by the check at start, once the page is
// free of its opening cards.
export function opensByItself(
  status: UpdateStatus | null,
  page: { alreadyOpened: boolean; modeChosen: boolean; welcome: boolean; firstRun: boolean },
): boolean {
  return !page.alreadyOpened && status?.available != null && status.atStart === true && page.modeChosen && !page.welcome && !page.firstRun;
}

export function megabytes(bytes: number): string {
  return (bytes / 1_000_000).toFixed(1);
}

// This build keeps the package on Linux and the user installs it, so the texts say so there.
const linux = (platform: Platform | undefined): boolean => platform === "linux";

export function progressText(installing: NonNullable<UpdateStatus["installing"]>, platform: Platform | undefined): string {
  if (installing.total === null) return translate("update.starting");
  const values = { got: megabytes(installing.got), total: megabytes(installing.total) };
  return translate(linux(platform) ? "update.progressLinux" : "update.progress", values);
}

export function installNote(platform: Platform | undefined): string {
  return translate(linux(platform) ? "update.noteLinux" : "update.note");
}

export function installButton(platform: Platform | undefined): string {
  return translate(linux(platform) ? "update.download" : "update.install");
}

export function youHave(status: UpdateStatus): string {
  const channel = status.channel === "beta" ? translate("update.beta") : "";
  return translate("update.youHave", { current: status.current, channel });
}
