// The wrong-sail alarm: its state from the API's sail check, the race and the player's
// acknowledgement, and its texts.
import { translate } from "../i18n/messages";
import { showSpeed } from "../units/show";
import type { Units } from "../units/units";
import type { SailCheck } from "./link";

export type AlarmState = "quiet" | "ringing" | "stopped" | "snoozed";

export interface AlarmAck {
  race: string | null;
  sail: number;
  kind: "stop" | "snooze";
  until?: number;
}

export const snoozeMs = 900_000;

// A stored acknowledgement as read back; anything else is none.
export function ackOf(v: unknown): AlarmAck | null {
  if (typeof v !== "object" || v === null) return null;
  const a = v as Record<string, unknown>;
  if ((a.kind !== "stop" && a.kind !== "snooze") || typeof a.sail !== "number") return null;
  if (a.race !== null && typeof a.race !== "string") return null;
  if (a.kind === "snooze" && typeof a.until !== "number") return null;
  return { race: a.race as string | null, sail: a.sail, kind: a.kind, ...(a.kind === "snooze" ? { until: a.until as number } : {}) };
}

export function alarmState(
  check: SailCheck | null | undefined,
  race: string | null,
  ack: AlarmAck | null,
  on: boolean,
  now: number,
): AlarmState {
  if (!on || !check?.wrong) return "quiet";
  if (!ack || ack.race !== race || ack.sail !== check.sail) return "ringing";
  if (ack.kind === "stop") return "stopped";
  return now < (ack.until ?? 0) ? "snoozed" : "ringing";
}

// The acknowledgement kept after a check: one that is not wrong clears it.
export const ackAfter = (check: SailCheck | null | undefined, ack: AlarmAck | null): AlarmAck | null =>
  check && !check.wrong ? null : ack;

export const stopAck = (race: string | null, sail: number): AlarmAck => ({ race, sail, kind: "stop" });
export const snoozeAck = (race: string | null, sail: number, now: number): AlarmAck => ({
  race,
  sail,
  kind: "snooze",
  until: now + snoozeMs,
});

export const snoozeLeftMin = (ack: AlarmAck | null, now: number): number => Math.max(0, Math.ceil(((ack?.until ?? now) - now) / 60_000));

const sailName = (n: number): string => translate(`sail.${n}`);
const pct = (c: SailCheck): string => c.lossPct.toFixed(1);

export const chipText = (c: SailCheck): string => translate("alarm.chip", { sail: sailName(c.sail), pct: pct(c) });

export const bodyText = (c: SailCheck, speed: Units["speed"]): string =>
  translate("alarm.body", {
    sail: sailName(c.sail),
    pct: pct(c),
    best: sailName(c.best),
    twa: Math.round(c.twa),
    tws: showSpeed(c.tws, speed),
  });

export function chipTitle(state: AlarmState, ack: AlarmAck | null, now: number): string {
  if (state === "ringing") return translate("alarm.chipRinging");
  if (state === "stopped") return translate("alarm.chipStopped");
  return translate("alarm.chipSnoozed", { min: snoozeLeftMin(ack, now) });
}

// What the program's window or the browser shows: the same texts as the page's message.
export const notice = (c: SailCheck, speed: Units["speed"]): { title: string; body: string } => ({
  title: translate("alarm.noticeTitle", { short: chipText(c) }),
  body: bodyText(c, speed),
});

// The two tones: 880 Hz then 660 Hz, 0.22 s apart, each a short swell.
export const tones = [
  { hz: 880, at: 0 },
  { hz: 660, at: 0.22 },
];
export const toneEvery = 30_000;
