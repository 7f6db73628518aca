// Named apart from main_thread.mjs, which times pointer moves in the page itself.
// The page's main thread over a stretch of work, read from a trace of the browser: the tasks that
// ran on the page's renderer main thread, so that idle time between tasks and frames with nothing to
// draw do not count. Their wall time is the figure; their thread time (CPU) is given beside it, as
// it says what the work costs on a machine busy with other things. On request, a sampled profile.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";

// The machine's load, to be read beside each figure: other work on the machine slows them.
export function load() {
  try {
    return execFileSync("uptime", { encoding: "utf8" }).trim();
  } catch {
    return "uptime: not available";
  }
}

// Two frames after the work: the first draws it, the second starts once that one was painted.
export const twoFrames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

const taskNames = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);
// The trace events that say where a task's time went, by their names in the trace.
const parts = {
  script: ["FunctionCall", "EvaluateScript", "TimerFire", "FireAnimationFrame", "EventDispatch", "HandlePostMessage", "v8.run"],
  style: ["UpdateLayoutTree", "RecalculateStyles"],
  layout: ["Layout"],
  paint: ["PrePaint", "Paint", "Layerize", "UpdateLayer", "CompositeLayers", "Commit"],
  parse: ["ParseHTML", "v8.compile"],
  gc: ["MajorGC", "MinorGC", "V8.GC_SCAVENGER", "V8.GC_MARK_COMPACTOR"],
};
const partOf = new Map(Object.entries(parts).flatMap(([part, names]) => names.map((n) => [n, part])));

// The top-level tasks of one thread: events nested in another are its parts, not tasks.
function outermost(events) {
  const sorted = [...events].sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const out = [];
  let end = Number.NEGATIVE_INFINITY;
  for (const e of sorted) {
    if (e.ts >= end) {
      out.push(e);
      end = e.ts + e.dur;
    }
  }
  return out;
}

const mainCategories = ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline"];

// A trace of the browser while `work` runs, through a CDP session of the page: its events.
export async function traceWhile(cdp, categories, work) {
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on("Tracing.dataCollected", collect);
  const complete = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
  await cdp.send("Tracing.start", {
    traceConfig: { recordMode: "recordAsMuchAsPossible", includedCategories: categories },
    transferMode: "ReportEvents",
  });
  await work();
  await cdp.send("Tracing.end");
  await complete;
  cdp.off("Tracing.dataCollected", collect);
  return events;
}

// The page's renderer: the process of the frame at the page's address when the trace began, or null.
export function rendererPid(events, url) {
  const origin = new URL(url).origin;
  let pid = null;
  for (const e of events) {
    if (e.name !== "TracingStartedInBrowser") continue;
    const frame = e.args?.data?.frames?.find((f) => f.url?.startsWith(origin) && !f.parent);
    if (frame) pid = frame.processId;
  }
  return pid;
}

export async function mainThread(page) {
  const cdp = await page.context().newCDPSession(page);
  const url = page.url();
  const trace = (work) => traceWhile(cdp, mainCategories, work);
  // The page's renderer: the process of the frame at the page's address when the trace began.
  function mainOf(events) {
    const pid = rendererPid(events, url);
    const tid = events.find((e) => e.ph === "M" && e.name === "thread_name" && e.pid === pid && e.args.name === "CrRendererMain")?.tid;
    if (pid === null || tid === undefined) throw new Error("the page's renderer main thread is not in the trace");
    return events.filter((e) => e.pid === pid && e.tid === tid && e.ph === "X");
  }
  function summary(events) {
    const main = mainOf(events);
    const tasks = outermost(main.filter((e) => taskNames.has(e.name)));
    const ms = tasks.reduce((a, e) => a + e.dur, 0) / 1000;
    const cpu = tasks.reduce((a, e) => a + (e.tdur ?? e.dur), 0) / 1000;
    // The parts: each named event once, the outermost of its part.
    const split = {};
    for (const part of Object.keys(parts)) {
      const inPart = outermost(main.filter((e) => partOf.get(e.name) === part));
      split[part] = inPart.reduce((a, e) => a + e.dur, 0) / 1000;
    }
    return { ms, cpu, tasks: tasks.length, split };
  }
  // MRV_BENCH_PROFILE=FILE keeps a CPU profile of every timed stretch (FILE-N.cpuprofile, for
  // Chrome's DevTools) and prints its heaviest functions by self time.
  const profileTo = process.env.MRV_BENCH_PROFILE;
  let profiles = 0;
  if (profileTo) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  }
  return {
    // The main thread's time while `work` runs; work must end once the page has drawn.
    async time(work) {
      if (profileTo) await cdp.send("Profiler.start");
      const events = await trace(work);
      if (profileTo) {
        const { profile } = await cdp.send("Profiler.stop");
        const file = `${profileTo}-${++profiles}.cpuprofile`;
        writeFileSync(file, JSON.stringify(profile));
        console.log(`profile ${file}: ${heaviest(profile)}`);
      }
      return summary(events);
    },
    // The main thread's time over a quiet second: what the page spends when nothing is asked.
    async quiet(seconds = 1) {
      return summary(await trace(() => new Promise((r) => setTimeout(r, seconds * 1000))));
    },
    close: () => cdp.detach(),
  };
}

// A line of a figure's parts: "wall 12.3 ms, cpu 8.1 ms; script 5.0, layout 1.2, …".
export const partsText = (t) =>
  `wall ${t.ms.toFixed(1)} ms, cpu ${t.cpu.toFixed(1)} ms in ${t.tasks} tasks; ${Object.entries(t.split)
    .map(([k, v]) => `${k} ${v.toFixed(1)}`)
    .join(", ")}`;

// The functions with the most self time in a profile, "name (file:line) ms".
function heaviest(profile, count = 12) {
  const gap = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const d = profile.timeDeltas[i + 1] ?? 0;
    gap.set(profile.samples[i], (gap.get(profile.samples[i]) ?? 0) + d);
  }
  const self = new Map();
  for (const node of profile.nodes) {
    const f = node.callFrame;
    const name = `${f.functionName || "(anonymous)"} (${f.url.split("/").pop()}:${f.lineNumber + 1})`;
    self.set(name, (self.get(name) ?? 0) + (gap.get(node.id) ?? 0) / 1000);
  }
  return [...self]
    .filter(([name]) => !name.startsWith("(idle)"))
    .sort((x, y) => y[1] - x[1])
    .slice(0, count)
    .map(([name, ms]) => `\n  ${ms.toFixed(1)} ms ${name}`)
    .join("");
}
