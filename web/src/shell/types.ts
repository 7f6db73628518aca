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

// The shell's settings; keys the page does not edit (filesUrl, updateUrl and any other) pass
// through unchanged.
export interface Settings {
  welcomed: boolean;
  port?: number;
  dataDir?: string | null;
  fetch?: boolean;
  models?: string[];
  keepDays?: number;
  keepGfs?: boolean | null;
  forecastDays?: number;
  displayOnDemand?: boolean;
  updateChannel?: string;
  telemetry?: boolean;
  [key: string]: unknown;
}

// What a save changed in the download plan at once.
export interface SettingsApplied {
  added: string[];
  removed: string[];
  steps: boolean;
  keepDays: boolean;
}

export interface SettingsReply {
  settings: Settings;
  restart?: unknown;
  applied?: SettingsApplied;
}

export interface UpdateStatus {
  current: string;
  channel: string;
  available: { version: string; notes?: string } | null;
  atStart?: boolean;
  installing: { got: number; total: number | null } | null;
  error: string | null;
  staged?: string; // where a verified package waits for the user to install it (Linux)
}
