// What the page reads of the shell's answers.
export type Platform = "macos" | "windows" | "linux" | "ios" | string;

export interface AppInfo {
  platform: Platform;
  version: string;
  port: number;
  wantedPort: number;
  dataDir: string;
  defaultDataDir: string;
  logDir: string;
  land: string | null;
  fullscreen: boolean;
}

export interface Settings {
  welcomed: boolean;
  [key: string]: unknown;
}

export interface SettingsReply {
  settings: Settings;
  restart?: unknown;
}

export interface UpdateStatus {
  current: string;
  channel: string;
  available: { version: string; notes?: string } | null;
  atStart?: boolean;
  installing: { got: number; total: number | null } | null;
  error: string | null;
}
