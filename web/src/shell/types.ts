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
  // What the start could not do as the settings asked (a data folder it could not use, a settings
  // file it could not rewrite); absent when there is nothing to say.
  warnings?: string[];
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
