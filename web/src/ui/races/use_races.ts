// The races in VR mode: the list asked and polled, the dialog, the picked race and its passed
// gates, the race on the map and the router's inputs it sets.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { getJson } from "../../api/http";
import type { View } from "../../hash/view";
import { translate } from "../../i18n/messages";
import type { Earth } from "../../map/earth";
import { raceFeatures } from "../../races/features";
import { fitRace } from "../../races/fit";
import { raceMarks, raceVia, withMissingGroups } from "../../races/marks";
import { countersFit, passedAfter, storedCounters, storeCounters } from "../../races/counters";
import { keepPassed, passedOf, togglePassed } from "../../races/passed";
import { RacePoll } from "../../races/poll";
import { addRaceLayers, gateAt, setRaceData } from "../../races/race_layer";
import type { Race, RaceList } from "../../races/types";
import { notFetchedYet, readRaceList } from "../../races/types";
import { keys, read, write } from "../../storage/keys";
import { shownTime } from "../../units/formats";

export interface RacesContext {
  vr: boolean;
  view: View;
  setView: (change: (v: View) => View) => void;
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  // The welcome card or the first downloads screen holds the page: no dialog opens by itself.
  covered: boolean;
  setPageError: (change: (e: string | null) => string | null) => void;
}

const apiPrefix = translate("races.api", { message: "" });

export function useRaces(c: RacesContext) {
  const { vr, view, setView, setPageError, earth } = c;
  const [list, setList] = useState<RaceList | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [passed, setPassed] = useState<Set<number>>(() => passedOf(view.race));
  const picked = useRef(view.race);
  const raceRef = useRef<Race | null>(null);
  picked.current = view.race;

  const poll = useRef<RacePoll | null>(null);
  useEffect(() => {
    if (!vr) return;
    const p = new RacePoll({
      get: (signal) => getJson<unknown>("/api/races", signal).then(readRaceList),
      picked: () => picked.current,
      answer: (l) => {
        setList(l);
        setError(null);
        setPageError((e) => (e?.startsWith(apiPrefix) ? null : e));
      },
      failed: (message) => {
        setError(message);
        setPageError(() => translate("races.api", { message }));
      },
    });
    poll.current = p;
    p.ask();
    return () => {
      p.stop();
      poll.current = null;
    };
  }, [vr, setPageError]);

  const race: Race | null = useMemo(() => list?.races.find((r) => r.id === view.race) ?? null, [list, view.race]);
  raceRef.current = race;

  // The dialog opens by itself at the first real answer when the stored race is gone, or when no
  // race is stored and "no race" was not chosen.
  const autoDone = useRef(false);
  useEffect(() => {
    if (!vr || !list || notFetchedYet(list) || autoDone.current || c.covered) return;
    autoDone.current = true;
    const stored = picked.current;
    if (stored ? !list.races.some((r) => r.id === stored) : !read(keys.raceNone)) setOpen(true);
  }, [vr, list, c.covered]);

  const showDialog = useCallback(() => {
    setOpen(true);
    poll.current?.ask();
  }, []);

  const pick = useCallback(
    (r: Race | null) => {
      setOpen(false);
      if (r === null) {
        write(keys.race, null);
        write(keys.raceNone, true);
        setView((v) => ({ ...v, race: null, via: v.via.filter((w) => w.gate === null), destat: null }));
        return;
      }
      write(keys.race, r.id);
      write(keys.raceNone, false);
      setPassed(passedOf(r.id));
      setView((v) => {
        const next: View = { ...v, race: r.id, via: raceVia(r), dest: [r.finish.lon, r.finish.lat], destat: null };
        if (r.state === "upcoming") {
          next.from = [r.start.lon, r.start.lat];
          next.fromIsGame = false;
          next.dep = Date.parse(r.start.time);
        }
        return next;
      });
      const map = earth.current?.map;
      const marks = raceMarks(r);
      if (map) fitRace(map, r, marks.length > 0 ? marks.map((m) => m.mark) : r.waypoints);
    },
    [setView, earth],
  );

  useEffect(() => setPassed(passedOf(view.race)), [view.race]);

  // When the race's gates change, each missing group goes back into via.
  useEffect(() => {
    if (!race) return;
    setView((v) => {
      if (v.race !== race.id) return v;
      const s = withMissingGroups(v.via, v.destat, race);
      return s.via === v.via ? v : { ...v, via: s.via, destat: s.destAfter };
    });
  }, [race, setView]);

  const toggle = useCallback((group: number) => {
    const id = picked.current;
    if (id) setPassed(togglePassed(id, group));
  }, []);

  // The game's gate counters, taken each time they change while the router follows the game.
  const takeCounters = useCallback((counters: number[] | undefined) => {
    const id = picked.current;
    const r = raceRef.current;
    if (!id || !r || r.id !== id || countersFit(r, counters) !== "fits" || !counters) return;
    const last = storedCounters(id);
    if (last && last.length === counters.length && last.every((c, i) => c === counters[i])) return;
    setPassed(keepPassed(id, passedAfter(passedOf(id), counters, last)));
    storeCounters(id, counters);
  }, []);

  // The race on the map, and a gate mark's click.
  const toggleRef = useRef(toggle);
  toggleRef.current = toggle;
  const [layered, setLayered] = useState(false);
  useEffect(() => {
    const e = earth.current;
    if (!c.mapReady || !e) return;
    const map = e.map;
    const stopWaiting = e.whenStyled(() => {
      addRaceLayers(map);
      setLayered(true);
    });
    const click = (e: { point: { x: number; y: number } }): void => {
      const g = gateAt(map, e.point.x, e.point.y);
      if (g !== null) toggleRef.current(g);
    };
    // Only the pointer cursor set here is taken back: the fleet's boats set it too.
    let pointed = false;
    const move = (e: { point: { x: number; y: number } }): void => {
      const canvas = map.getCanvas();
      const over = gateAt(map, e.point.x, e.point.y) !== null;
      if (over) canvas.style.cursor = "pointer";
      else if (pointed && canvas.style.cursor === "pointer") canvas.style.cursor = "";
      pointed = over;
    };
    map.on("click", click);
    map.on("mousemove", move);
    return () => {
      stopWaiting();
      map.off("click", click);
      map.off("mousemove", move);
    };
  }, [c.mapReady, earth]);
  const zone = view.units.time;
  useEffect(() => {
    const map = earth.current?.map;
    if (!layered || !map) return;
    const shown = vr ? race : null;
    setRaceData(map, raceFeatures(shown, passed, shown ? shownTime(Date.parse(shown.start.time), zone) : ""));
  }, [layered, vr, race, passed, zone, earth]);

  return useMemo(
    () => ({ list, error, open, setOpen, showDialog, pick, race, passed, toggle, takeCounters }),
    [list, error, open, showDialog, pick, race, passed, toggle, takeCounters],
  );
}
