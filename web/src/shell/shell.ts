// The link to the desktop shell: whether the page runs inside it, the native actions with their
// browser fallbacks, and the start-up calls.
import { ApiError, getJson, post } from "../api/http";
import type { AppInfo, Platform, Settings, UpdateStatus } from "./types";

export function inShell(): boolean {
  return (window as unknown as { __MRV_APP__?: unknown }).__MRV_APP__ === true;
}

export function nativeActions(platform: Platform | null | undefined): boolean {
  return inShell() && (platform === "macos" || platform === "windows" || platform === "linux");
}

export function hasAppMenu(platform: Platform | null | undefined): boolean {
  return inShell() && (platform === "windows" || platform === "linux");
}

export function macTitleBar(platform: Platform | null | undefined, fullscreen: boolean): boolean {
  return inShell() && platform === "macos" && !fullscreen;
}

// Reserved names until the maker's real addresses are known (the same as the shell's maker.hpp).
export const makerSite = "https://marovane.example";
export const makerPages: Record<string, string> = {
  feedback: `${makerSite}/feedback`,
  support: `${makerSite}/support`,
  privacy: `${makerSite}/privacy`,
  "chrome-store": `${makerSite}/extension`,
};

// The donation service's embedded panel for the maker's page.
export const donationPanel = "https://ko-fi.example/marovane/?hidefeed=true&widget=true&embed=true";

export function postMenu(id: string): void {
  post(`/api/app/menu/${encodeURIComponent(id)}`).catch((error) => console.warn("mrv: the app menu", id, error));
}

export function openAddress(url: string, platform: Platform | null | undefined): void {
  if (nativeActions(platform)) {
    post(`/api/app/open?url=${encodeURIComponent(url)}`).catch((error) => console.warn("mrv: opening", error));
  } else {
    window.open(url, "_blank", "noopener");
  }
}

export function openMakerPage(id: keyof typeof makerPages, platform: Platform | null | undefined): void {
  if (nativeActions(platform)) postMenu(id);
  else window.open(makerPages[id], "_blank", "noopener");
}

function browserDownload(name: string, content: BlobPart, type: string): string {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
  return name;
}

// Saves a file: through the shell's dialog where there is one (null when the user cancelled),
// else, or when the shell fails, as a browser download. The result is where it went.
export async function saveFile(
  name: string,
  content: BlobPart,
  type: string,
  platform: Platform | null | undefined,
): Promise<string | null> {
  if (nativeActions(platform)) {
    try {
      const response = await post(`/api/app/save?name=${encodeURIComponent(name)}`, {
        headers: { "Content-Type": type },
        body: new Blob([content], { type }),
      });
      const reply = (await response.json()) as { saved: string | null };
      return reply.saved;
    } catch (error) {
      console.warn("mrv: the app did not save", error);
    }
  }
  return browserDownload(name, content, type);
}

export interface ShellFacts {
  app: AppInfo;
  settings: Settings;
  update: UpdateStatus | null;
}

// The shell link at start: the app's facts, then the settings, then (in the shell) the update
// status. No shell (404), or a failure, leaves the page without them.
export async function linkShell(signal: AbortSignal, language: string, onFacts: (f: Partial<ShellFacts>) => void): Promise<void> {
  let app: AppInfo;
  try {
    app = await getJson<AppInfo>("/api/app", signal);
  } catch (error) {
    if (!(error instanceof ApiError && error.status === 404) && !signal.aborted) console.warn("mrv: the app around the page", error);
    return;
  }
  onFacts({ app });
  if (app.platform === "macos" && inShell()) post(`/api/app/language/${language}`).catch(() => undefined);
  try {
    const settings = await getJson<Settings>("/api/settings", signal);
    onFacts({ settings });
  } catch (error) {
    if (!signal.aborted) console.warn("mrv: the app around the page", error);
    return;
  }
  if (!inShell()) return;
  try {
    onFacts({ update: await getJson<UpdateStatus>("/api/app/update", signal) });
  } catch {
    // A failed status counts as none.
  }
}
