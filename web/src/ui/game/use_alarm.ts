// The wrong-sail alarm in VR mode: its state from the game's sail check and the player's
// acknowledgement, the message and the chip, the tones, and the notice (through the program's
// window inside the desktop program, a browser notification outside it).
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ackAfter, ackOf, alarmState, notice, snoozeAck, stopAck, toneEvery, tones, type AlarmAck } from "../../game/alarm";
import type { GameBoat } from "../../game/link";
import { inShell } from "../../shell/shell";
import { keys, read, write } from "../../storage/keys";
import { writeRaw } from "../../storage/local";
import type { Units } from "../../units/units";

export const noticeTag = "mrv-sail-alarm";
const snoozeTick = 5_000;

function keepAck(ack: AlarmAck | null): void {
  if (ack) write(keys.alarmAck, ack);
  else writeRaw(keys.alarmAck.key, null);
}

// Two short swells of a sine; a page whose audio is refused stays silent.
function playTones(): void {
  try {
    const audio = new AudioContext();
    for (const t of tones) {
      const osc = audio.createOscillator();
      const gain = audio.createGain();
      const at = audio.currentTime + t.at;
      osc.frequency.value = t.hz;
      gain.gain.setValueAtTime(0.0001, at);
      gain.gain.exponentialRampToValueAtTime(0.25, at + 0.02);
      gain.gain.exponentialRampToValueAtTime(0.0001, at + 0.2);
      osc.connect(gain).connect(audio.destination);
      osc.start(at);
      osc.stop(at + 0.21);
    }
    window.setTimeout(() => void audio.close(), 1_000);
  } catch (error) {
    console.warn("mrv: the alarm's sound", error);
  }
}

function askPermission(): void {
  if (inShell() || typeof Notification === "undefined" || Notification.permission !== "default") return;
  void Notification.requestPermission().catch(() => undefined);
}

function appAlarm(method: "POST" | "DELETE", body?: unknown): void {
  fetch("/api/app/alarm", {
    method,
    ...(body ? { headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) } : {}),
  })
    .then((r) => {
      if (!r.ok) console.warn("mrv: the app alarm", r.status);
    })
    .catch((error) => console.warn("mrv: the app alarm", error));
}

export function useAlarm(vr: boolean, boat: GameBoat | null, units: Units) {
  const [on, setOnState] = useState(() => read(keys.alarmSail));
  const [sound, setSoundState] = useState(() => read(keys.alarmSound));
  const [notify, setNotifyState] = useState(() => read(keys.alarmNotify));
  const setOn = useCallback((v: boolean) => {
    write(keys.alarmSail, v);
    setOnState(v);
    if (v) askPermission();
  }, []);
  const setSound = useCallback((v: boolean) => {
    write(keys.alarmSound, v);
    setSoundState(v);
  }, []);
  const setNotify = useCallback((v: boolean) => {
    write(keys.alarmNotify, v);
    setNotifyState(v);
    if (v) askPermission();
  }, []);

  const check = vr ? (boat?.sailCheck ?? null) : null;
  const race = boat?.race ?? null;
  const [ack, setAck] = useState<AlarmAck | null>(() => ackOf(read(keys.alarmAck)));
  // A check that is not wrong ends any acknowledgement.
  useEffect(() => {
    const next = ackAfter(check, ack);
    if (next !== ack) {
      keepAck(next);
      setAck(next);
    }
  }, [check, ack]);

  const [now, setNow] = useState(() => Date.now());
  const state = alarmState(check, race, ack, on, now);
  useEffect(() => {
    setNow(Date.now());
    if (state !== "snoozed") return;
    const timer = window.setInterval(() => setNow(Date.now()), snoozeTick);
    return () => window.clearInterval(timer);
  }, [state]);

  const stop = useCallback(() => {
    if (!check) return;
    const a = stopAck(race, check.sail);
    keepAck(a);
    setAck(a);
  }, [check, race]);
  const snooze = useCallback(() => {
    if (!check) return;
    const a = snoozeAck(race, check.sail, Date.now());
    keepAck(a);
    setAck(a);
  }, [check, race]);

  // The message shows while ringing, or when opened from the chip.
  const [opened, setOpened] = useState(false);
  useEffect(() => {
    if (state === "quiet") setOpened(false);
  }, [state]);
  const panelShown = state === "ringing" || (opened && state !== "quiet");

  // The tones, at once and every 30 s while ringing.
  const ringing = state === "ringing";
  useEffect(() => {
    if (!ringing || !sound) return;
    playTones();
    const timer = window.setInterval(playTones, toneEvery);
    return () => window.clearInterval(timer);
  }, [ringing, sound]);

  // The notice, once per ringing for a new sail or a new start of the wrong sail.
  const ringKey = ringing && check ? `${race}|${check.sail}|${check.since}` : null;
  const shown = useRef<{ key: string; note: Notification | null } | null>(null);
  const noticeText = check ? notice(check, units.speed) : null;
  const noticeRef = useRef(noticeText);
  noticeRef.current = noticeText;
  useEffect(() => {
    if (!ringKey) {
      if (shown.current) {
        if (inShell()) appAlarm("DELETE");
        shown.current.note?.close();
        shown.current = null;
      }
      return;
    }
    if (shown.current?.key === ringKey || !noticeRef.current) return;
    shown.current?.note?.close();
    shown.current = { key: ringKey, note: null };
    const text = noticeRef.current;
    if (inShell()) {
      appAlarm("POST", { ...text, notify });
      return;
    }
    if (!notify || typeof Notification === "undefined") return;
    const mine = shown.current;
    const show = (): void => {
      try {
        const note = new Notification(text.title, { body: text.body, tag: noticeTag });
        note.onclick = () => window.focus();
        if (shown.current === mine) mine.note = note;
        else note.close();
      } catch (error) {
        console.warn("mrv: the alarm's notification", error);
      }
    };
    if (Notification.permission === "granted") show();
    else if (Notification.permission === "default")
      void Notification.requestPermission().then(
        (p) => p === "granted" && shown.current === mine && show(),
        () => undefined,
      );
  }, [ringKey, notify]);

  return useMemo(
    () => ({
      state,
      check,
      ack,
      now,
      on,
      sound,
      notify,
      setOn,
      setSound,
      setNotify,
      stop,
      snooze,
      panelShown,
      open: () => setOpened(true),
      close: () => setOpened(false),
    }),
    [state, check, ack, now, on, sound, notify, setOn, setSound, setNotify, stop, snooze, panelShown],
  );
}
