// The line under the runs table in VR with GFS: the game's wind now, the run it blends from, the
// new run's share, and when the next blend comes.
import { translate } from "../i18n/messages";
import { cycleShortName, weekdayTime, type Zone } from "../units/formats";
import type { GameBlend } from "./blend";
import { parseCycle, type RunsAnswer } from "./runs";

export interface BlendBar {
  from: string | null;
  to: string;
  // The newer run's share, 0 to 1.
  share: number;
  percent: string;
  text: string;
  tip: string;
}

export function blendBar(blend: GameBlend, gameWind: RunsAnswer["gameWind"], zone: Zone): BlendBar {
  const blending = blend.from !== null && blend.share < 1;
  const text = blending
    ? translate("runs.blending", {
        run: cycleShortName(blend.active),
        start: weekdayTime(blend.start, zone),
        end: weekdayTime(blend.end, zone),
      })
    : translate("runs.alone", {
        run: cycleShortName(blend.active),
        next: cycleShortName(blend.next?.cycle ?? blend.active),
        start: weekdayTime(blend.next?.start ?? blend.start, zone),
        end: weekdayTime(blend.next?.end ?? blend.end, zone),
      });
  const updated = gameWind?.lastWindUpdate ? Date.parse(gameWind.lastWindUpdate) : Number.NaN;
  const updateCycle = gameWind?.cycle ? parseCycle(gameWind.cycle) : Number.NaN;
  const update =
    Number.isFinite(updated) && Number.isFinite(updateCycle)
      ? translate("runs.blendUpdate", { time: weekdayTime(updated, zone), cycle: cycleShortName(updateCycle) })
      : "";
  const share = blending ? blend.share : 1;
  return {
    from: blending ? cycleShortName(blend.from as number) : null,
    to: cycleShortName(blend.active),
    share,
    percent: `${Math.round(share * 100)} %`,
    text,
    tip: translate("runs.blendTip", { update }),
  };
}
