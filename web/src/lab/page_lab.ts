// The page's one lab, and the hook that shows its record.
import { useSyncExternalStore } from "react";
import { keyCounts } from "../ui/keys";
import { Lab, type LabRecord } from "./lab";

let moveTime: (time: number) => void = () => undefined;

// The root view says how a plugin moves the page's time.
export function setLabTimeMover(mover: (time: number) => void): void {
  moveTime = mover;
}

export const pageLab = new Lab({
  fetch: (input, init) => fetch(input, init),
  importModule: (url) => import(/* @vite-ignore */ url),
  console,
  setTime: (t) => moveTime(t),
  // The page's key rules, and no tool's key while a dialog holds the page.
  keyCounts: (event) => keyCounts(event) && document.querySelector('[aria-modal="true"]') === null,
  window,
});

export function useLab(): LabRecord {
  return useSyncExternalStore(pageLab.subscribe, () => pageLab.current);
}
