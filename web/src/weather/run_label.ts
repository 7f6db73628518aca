// The toolbar's run label and its tooltip.
import { cycleShortName } from "../units/formats";
import type { GameBlend } from "./blend";
import { parseCycle, shortName, type ModelInfo, type Run, type RunsAnswer } from "./runs";

export interface RunLabel {
  text: string;
  tip: string;
  share: number | null;
  placeholder: boolean;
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
        tip: o.downloading
          ? "The weather is downloaded from the weather centre's public servers; the map and the router take the run once its hours are in."
          : "asking mrv-api for its runs",
        share: null,
        placeholder: true,
      };
    }
    return { text: "no run", tip: "no run loaded in mrv-api", share: null, placeholder: true };
  }
  const model = shortName(o.run.model, o.models);
  const hour = cycleShortName(o.run.cycle);
  let note = "";
  const game = o.answer?.gameActiveCycle ? parseCycle(o.answer.gameActiveCycle) : null;
  if (game !== null && o.run.model === "gfs") {
    if (game < o.run.cycle) note = `; the game still sails ${cycleShortName(game)}`;
    else if (game > o.run.cycle) note = `; the game sails ${cycleShortName(game)}, not fetched yet`;
  }
  const blending = o.blend && o.blend.from !== null && o.blend.share < 1 ? o.blend : null;
  if (blending) {
    note += ` · the game blends ${cycleShortName(blending.active)} into its wind now: ${Math.round(blending.share * 100)} % of it, ${cycleShortName(blending.from as number)} the rest`;
  }
  const loading = o.asking ? ` (loading ${model}…)` : o.loadingWind ? " (loading the wind…)" : "";
  return {
    text: hour,
    tip: `${model} ${hour}: the run on the map, in the readout and routed on${note}${loading}`,
    share: blending ? blending.share : null,
    placeholder: false,
  };
}
