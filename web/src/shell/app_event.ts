// The shell's news, dispatched on window as the DOM event "mrv:app": each member of its detail
// that the page knows is handled; anything else is ignored.
import type { UpdateStatus } from "./types";

export type ShellDialog = "settings" | "acknowledgements" | "downloads" | "beer" | "help";

export interface AppEventActions {
  open: (dialog: ShellDialog) => void;
  exportRoutes: () => void;
  update: (status: UpdateStatus) => void;
  fullscreen: (on: boolean) => void;
}

const dialogs: readonly string[] = ["settings", "acknowledgements", "downloads", "beer", "help"];

export function handleAppEvent(detail: unknown, act: AppEventActions): void {
  if (typeof detail !== "object" || detail === null) return;
  const d = detail as Record<string, unknown>;
  if (typeof d.open === "string" && dialogs.includes(d.open)) act.open(d.open as ShellDialog);
  if (d.run === "export-routes") act.exportRoutes();
  if (typeof d.update === "object" && d.update !== null) act.update(d.update as UpdateStatus);
  if (typeof d.fullscreen === "boolean") act.fullscreen(d.fullscreen);
}
