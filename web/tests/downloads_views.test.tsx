import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { firstRun } from "../src/downloads/status_view";
import { noFetchState } from "../src/downloads/types";
import { FirstRunCard } from "../src/ui/Cards";
import { Dialog } from "../src/ui/Dialog";
import { DownloadsDialog } from "../src/ui/DownloadsDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
});

describe("the downloads dialog's body", () => {
  it("asks the app, then says when the server has no overview, and asks no more", async () => {
    let answer: (r: Response) => void = () => undefined;
    const fetch = vi.fn(() => new Promise<Response>((r) => (answer = r)));
    vi.stubGlobal("fetch", fetch);
    act(() => root.render(<DownloadsDialog models={[]} zone="utc" onSettings={null} />));
    expect(host.textContent).toBe("asking the app…");
    await act(async () => answer(new Response("{}", { status: 404, statusText: "Not Found" })));
    expect(host.textContent).toBe("this server gives no overview of its downloads");
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});

describe("the first-run card", () => {
  it("done rows are ticked; a failure offers to carry on; Escape stays in the card", () => {
    const onContinue = vi.fn();
    const pageKeys = vi.fn();
    window.addEventListener("keydown", pageKeys);
    const state = firstRun({ ...noFetchState, errors: [{ model: "gfs", error: "no mirror" }] }, { loaded: [] });
    act(() => root.render(<FirstRunCard state={state} landShown gfsName="GFS" onContinue={onContinue} />));
    const rows = [...host.querySelectorAll(".first-run-row")].map((r) => r.textContent);
    expect(rows).toEqual(["✓ The land and the coastsdone", "GFS, the newest run's first six hoursno mirror; trying again"]);
    expect(host.textContent).toContain("Until a run is in, the map has no weather.");
    expect(host.textContent).not.toContain("Until the land and coasts are in");
    const card = host.querySelector(".first-run-card") as HTMLElement;
    act(() => {
      card.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(pageKeys).not.toHaveBeenCalled();
    expect(host.querySelector(".first-run-card")).not.toBeNull();
    act(() => (host.querySelector(".first-run-continue") as HTMLButtonElement).click());
    expect(onContinue).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", pageKeys);
  });
});

describe("a dialog closed from outside", () => {
  it("a press on the layer closes it, one inside does not", () => {
    const onClose = vi.fn();
    act(() =>
      root.render(
        <Dialog name="downloads" title="Downloads" onClose={onClose} outsideCloses>
          <p id="inside">x</p>
        </Dialog>,
      ),
    );
    const press = (el: Element): void => {
      act(() => {
        el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      });
    };
    press(host.querySelector("#inside") as Element);
    expect(onClose).not.toHaveBeenCalled();
    press(host.querySelector(".modal-layer") as Element);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
