// The main thread's time per pointer move over the map, the day chart bench's way: each move
// dispatched on the map's canvas and timed through the layout it causes. The page's views render
// a move's state in React's next task, not within the move, so the timing also waits for that
// task (a posted message queues behind it) and the layout after it. A frame and a task pass
// between moves, untimed: idle frames are not counted.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { pageDir } from "../../../web/e2e/program.mjs";

// The machine's load as uptime gives it, said beside each figure.
export function sayLoad(name) {
  const [one, five, fifteen] = loadavg();
  console.log(`load average ${one.toFixed(2)}, ${five.toFixed(2)}, ${fifteen.toFixed(2)} while measuring ${name}`);
}

// points: [[x, y], …] in the canvas's CSS pixels; answers each move's milliseconds.
export function timeMoves(page, points) {
  return page.evaluate(async (points) => {
    const canvas = window.mrv.map.getCanvas();
    const rect = canvas.getBoundingClientRect();
    const channel = new MessageChannel();
    const nextTask = () =>
      new Promise((resolve) => {
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    const times = [];
    for (const [x, y] of points) {
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      await nextTask();
      const t0 = performance.now();
      canvas.dispatchEvent(
        new MouseEvent("mousemove", { clientX: rect.left + x, clientY: rect.top + y, bubbles: true, cancelable: true, view: window }),
      );
      void document.body.offsetHeight;
      await nextTask();
      void document.body.offsetHeight;
      times.push(performance.now() - t0);
    }
    return times;
  }, points);
}

// Where the moves' time goes, timed as timeMoves does: the move's own event (the listeners and any
// layout they force), the tasks queued before the next one (the renders it scheduled, and whatever
// else was due), and the layout after them. Answers the means in milliseconds.
export function moveParts(page, points) {
  return page.evaluate(async (points) => {
    const canvas = window.mrv.map.getCanvas();
    const rect = canvas.getBoundingClientRect();
    const channel = new MessageChannel();
    const nextTask = () =>
      new Promise((resolve) => {
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    const sums = { event: 0, tasks: 0, layout: 0 };
    for (const [x, y] of points) {
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      await nextTask();
      const t0 = performance.now();
      canvas.dispatchEvent(
        new MouseEvent("mousemove", { clientX: rect.left + x, clientY: rect.top + y, bubbles: true, cancelable: true, view: window }),
      );
      void document.body.offsetHeight;
      const t1 = performance.now();
      await nextTask();
      const t2 = performance.now();
      void document.body.offsetHeight;
      const t3 = performance.now();
      sums.event += t1 - t0;
      sums.tasks += t2 - t1;
      sums.layout += t3 - t2;
    }
    const n = Math.max(1, points.length);
    return { event: sums.event / n, tasks: sums.tasks / n, layout: sums.layout / n };
  }, points);
}

// The mean of each run of moves, the first run (warming the page's code) left out.
export async function perMove(page, runs, pointsOfRun) {
  const means = [];
  for (let r = 0; r < runs + 1; r++) {
    const times = await timeMoves(page, pointsOfRun(r));
    if (r > 0) means.push(times.reduce((a, b) => a + b, 0) / times.length);
  }
  return means;
}

// The page's minified source at a place, to tell its functions apart.
function sourceAt(url, line, column) {
  const file = join(pageDir, "assets", url.split("/").pop());
  if (!url.includes("/assets/") || !existsSync(file)) return "";
  const text = readFileSync(file, "utf8").split("\n")[line] ?? "";
  return ` ${JSON.stringify(text.slice(column, column + 70))}`;
}

// With MRV_BENCH_PROFILE set, runs fn under Chrome's sampling profiler (through a CDP session) and
// prints the functions with the most time of their own (the figures then carry the profiler's
// cost); else only runs it. A value other than 1 names a file that keeps the profile, as
// FILE.NAME.cpuprofile (DevTools opens it), for sums the list above does not make.
export async function profiled(page, name, fn) {
  if (!process.env.MRV_BENCH_PROFILE) return fn();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  const result = await fn();
  const { profile } = await cdp.send("Profiler.stop");
  await cdp.detach();
  const file = process.env.MRV_BENCH_PROFILE;
  if (file !== "1") writeFileSync(`${file}.${name}.cpuprofile`, JSON.stringify(profile));
  const gaps = profile.timeDeltas;
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  let total = 0;
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const f = n.callFrame;
    if (f.functionName === "(idle)" || f.functionName === "(program)") return;
    const where = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}:${f.columnNumber + 1}${sourceAt(f.url, f.lineNumber, f.columnNumber)}`;
    const us = gaps[i + 1] ?? 0;
    self.set(where, (self.get(where) ?? 0) + us);
    total += us;
  });
  console.log(`profile of ${name}: ${(total / 1000).toFixed(0)} ms busy; the most time of their own:`);
  for (const [where, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`  ${(us / 1000).toFixed(1).padStart(7)} ms ${((100 * us) / total).toFixed(1).padStart(5)} %  ${where}`);
  return result;
}
