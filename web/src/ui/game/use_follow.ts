// Following the game: reads the link, sets the router from each new calculation while following,
// puts back what the game had set on stopping, and shows the boat and its track on the map.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import type { View } from "../../hash/view";
import { translate } from "../../i18n/messages";
import type { Earth } from "../../map/earth";
import { mapLibrary, mapLibraryNow } from "../../map/library";
import { followSet, followStop, gameLetters, onAutosail, sailKeyOf } from "../../game/follow";
import { GameLayer } from "../../game/game_layer";
import { calcKey, inRace, playerName } from "../../game/link";
import { gameNote, offText, sailText, tackText } from "../../game/note";
import { useGameLink, useGameTrack } from "../../game/use_game";
import type { Race } from "../../races/types";
import { keys, read, write } from "../../storage/keys";
import { shownTime } from "../../units/formats";

export interface FollowContext {
  vr: boolean;
  view: View;
  setView: (change: (v: View) => View) => void;
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  now: number;
  race: Race | null;
  passed: ReadonlySet<number>;
}

export function useFollow(c: FollowContext) {
  const { view, setView } = c;
  const [dialogOpen, setDialogOpen] = useState(false);
  const raw = useGameLink(c.vr, dialogOpen);
  const link = useMemo(() => inRace(raw, view.race), [raw, view.race]);
  const boat = link.boat;
  const following = c.vr && view.follow;
  // The player's name, whatever race the boat sails.
  const player = playerName(raw);
  // The page's own autosail flag: routes as if autosail were on while the game has it off.
  const [ownAutosail, setOwnAutosail] = useState(() => read(keys.autosailOwn));

  // What the game set, so that stopping puts back only that.
  const set = useRef({ sail: false, tack: false });
  const key = calcKey(boat);
  const last = useRef("");
  useEffect(() => {
    if (!following || !boat || key === last.current) return;
    last.current = key;
    set.current = { sail: sailKeyOf(boat.sail) !== null || set.current.sail, tack: (boat.twa ?? 0) !== 0 || set.current.tack };
    setView((v) => followSet(v, boat, Date.now(), ownAutosail));
    // The key holds every field that makes a new calculation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [following, key, setView]);
  const toggleOwnAutosail = useCallback(() => {
    const own = !ownAutosail;
    write(keys.autosailOwn, own);
    setOwnAutosail(own);
    if (following && boat?.options) setView((v) => ({ ...v, boat: { ...v.boat, opt: gameLetters(boat, own) } }));
  }, [ownAutosail, following, boat, setView]);

  const [trackShown, setTrackShown] = useState(false);
  const toggle = useCallback(() => {
    if (!c.vr) return;
    if (view.follow) {
      const was = set.current;
      set.current = { sail: false, tack: false };
      last.current = "";
      setTrackShown(false);
      setView((v) => ({ ...followStop(v, was), follow: false }));
    } else if (link.boat) setView((v) => ({ ...v, follow: true }));
    else setDialogOpen(true);
  }, [c.vr, view.follow, setView, link.boat]);
  // The dialog's own button: follow the boat that has come in.
  const followFromDialog = useCallback(() => {
    setDialogOpen(false);
    setView((v) => ({ ...v, follow: true }));
  }, [setView]);

  // The boat and its track on the map.
  const layer = useRef<GameLayer | null>(null);
  const [layerReady, setLayerReady] = useState(false);
  useEffect(() => {
    const e = c.earth.current;
    if (!c.mapReady || !e || layer.current) return;
    const map = e.map;
    let gone = false;
    const add = (lib: Awaited<ReturnType<typeof mapLibrary>>): void => {
      if (gone || layer.current) return;
      const l = new GameLayer(() => setTrackShown((s) => !s), lib.Marker);
      l.addTo(map);
      layer.current = l;
      setLayerReady(true);
    };
    const stopWaiting = e.whenStyled(() => {
      const lib = mapLibraryNow();
      if (lib) add(lib);
      else void mapLibrary().then(add);
    });
    return () => {
      gone = true;
      stopWaiting();
    };
  }, [c.mapReady, c.earth]);
  const shownBoat = following ? boat : null;
  const points = useGameTrack(following && trackShown && boat !== null, shownBoat?.calcTime ?? null);
  const zone = view.units.time;
  useEffect(() => {
    if (!layerReady || !layer.current) return;
    let title = "";
    if (shownBoat) {
      const parts = [translate("game.boatTitle", { time: shownTime(Date.parse(shownBoat.calcTime), zone) })];
      if (shownBoat.speed !== undefined) parts.push(`${shownBoat.speed.toFixed(1)} kt`);
      if (shownBoat.heading !== undefined) parts.push(translate("game.heading", { heading: Math.round(shownBoat.heading) }));
      if (shownBoat.twa !== undefined) parts.push(translate("game.twa", { twa: Math.round(shownBoat.twa) }));
      const sail = sailText(shownBoat);
      if (sail) parts.push(sail);
      title = parts.join(" · ") + (view.fromIsGame ? translate("game.startsHere") : "");
    }
    layer.current.setBoat(shownBoat, title);
    layer.current.setTrack(trackShown ? points : null, shownBoat);
  }, [layerReady, shownBoat, points, trackShown, zone, view.fromIsGame]);

  const note = following ? gameNote(link, c.now, zone, { race: c.race, passed: c.passed }) : null;
  const buttonTitle = following
    ? boat
      ? translate("game.following", { time: shownTime(Date.parse(boat.calcTime), zone) })
      : translate("game.followingOff", { off: offText(link.off ?? "none") })
    : boat
      ? translate("game.follow")
      : translate("game.followOff", { off: offText(link.off ?? "none") });
  const locked =
    following && boat
      ? {
          from: translate("game.lockFrom"),
          sail: sailText(boat) ? translate("game.lockSail", { sail: sailText(boat) ?? "" }) : translate("game.follow"),
          tack: tackText(boat) ? translate("game.lockTack", { tack: tackText(boat) ?? "" }) : translate("game.follow"),
          other: translate("game.follow"),
          options: Array.isArray(boat.options),
          autosail: { game: onAutosail(boat), own: ownAutosail, onOwn: toggleOwnAutosail },
        }
      : null;
  // The boat is marked while the wrong-sail alarm rings.
  const markRinging = useCallback((on: boolean) => {
    layer.current?.element.classList.toggle("ringing", on);
  }, []);
  return {
    link,
    player,
    following,
    toggle,
    note,
    buttonTitle,
    locked,
    dialogOpen,
    setDialogOpen,
    followFromDialog,
    markRinging,
    trackShown,
  };
}
