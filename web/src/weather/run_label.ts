// The toolbar's run label and its tooltip.
import { translate } from "../i18n/messages";
import { cycleShortName } from "../units/formats";
import type { GameBlend } from "./blend";
import { parseCycle, shortName, type ModelInfo, type Run, type RunsAnswer } from "./runs";

export interface RunLabel {
  text: string;
  tip: string;
  share: number | null;
  placeholder: boolean;
  // "no run", in small red: the runs are known, none is loaded and no download pass runs.
  noRun: boolean;
}

export function runLabel(o: {
  run: Run | null;
  answer: RunsAnswer | null;
  models: ModelInfo[] | undefined;
  blend: GameBlend | null;
  asking: boolean;
  downloading: boolean;
  loadingWind: boolean;
}): RunLabel {
  if (!o.run) {
    if (o.asking || o.downloading || !o.answer) {
      return {
        text: "…",
        tip: translate(o.downloading ? "run.downloading" : "run.asking"),
        share: null,
        placeholder: true,
        noRun: false,
      };
    }
    return { text: translate("run.none"), tip: translate("run.noneTip"), share: null, placeholder: true, noRun: true };
  }
  const model = shortName(o.run.model, o.models);
  const hour = cycleShortName(o.run.cycle);
  let note = "";
  const game = o.answer?.gameActiveCycle ? parseCycle(o.answer.gameActiveCycle) : null;
  if (game !== null && o.run.model === "gfs") {
    if (game < o.run.cycle) note = translate("run.gameBehind", { hour: cycleShortName(game) });
    else if (game > o.run.cycle) note = translate("run.gameAhead", { hour: cycleShortName(game) });
  }
  const blending = o.blend && o.blend.from !== null && o.blend.share < 1 ? o.blend : null;
  if (blending) {
    note += translate("run.blending", {
      active: cycleShortName(blending.active),
      share: Math.round(blending.share * 100),
      from: cycleShortName(blending.from as number),
    });
  }
  const loading = o.asking ? translate("run.loadingModel", { model }) : o.loadingWind ? translate("run.loadingWind") : "";
  return {
    text: hour,
    tip: translate("run.tip", { model, hour, note, loading }),
    share: blending ? blending.share : null,
    placeholder: false,
    noRun: false,
  };
}
