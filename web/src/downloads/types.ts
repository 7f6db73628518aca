// The downloads' answers as the page reads them: GET /api/fetch (always polled) and GET
// /api/downloads (while the downloads dialog is open).

export interface PassProgress {
  model: string;
  cycle: string | null;
  what: string;
  done: number;
  total: number;
  bytes: number;
  since: string;
  hours?: number | null;
  toHours?: number | null;
}

export interface FetchError {
  model: string;
  error: string;
}

export interface FetchState {
  passes: PassProgress[];
  errors: FetchError[];
  land: string | null;
  landPending: boolean;
}

// What a failed or non-2xx answer counts as.
export const noFetchState: FetchState = { passes: [], errors: [], land: null, landPending: false };

export interface ModelStatus {
  enabled?: boolean;
  cycle: string | null;
  leads: number;
  expected: number;
  complete: boolean;
  lastError: string | null;
  pass: PassProgress | null;
}

export interface ModelDisk {
  bytes: number;
  cycles: number;
  oldest: string;
  newest?: string;
}

export interface ModelDownloads {
  id: string;
  fetched: boolean;
  retiring: boolean;
  status: ModelStatus | null;
  onDemand: PassProgress | null;
  disk: ModelDisk | null;
}

export interface DownloadsOverview {
  now?: string;
  fetching: boolean;
  keepDays: number;
  keepGfs: boolean;
  displayOnDemand: boolean;
  storage: string | null;
  models: ModelDownloads[];
  land: { source: string | null; pending: boolean; status: { pass: PassProgress | null; lastError: string | null } | null };
  coast: { osm: "disk" | "storage" | null };
}
