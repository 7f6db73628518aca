// The lab: the user's own plugins from the data folder's lab, loaded once when the page starts and
// called with a frozen host object of version 1. Every call into plugin code is guarded: a plugin
// that fails leaves its state and a console line, and the page goes on.
import { labCall } from "./api_calls";
import { shortcutFor } from "./keys";
import { SnapshotBuilder, type LabSnapshot, type SnapshotInputs } from "./snapshot";

export const hostVersion = 1;

export type PluginState =
  { kind: "loading" } | { kind: "loaded" } | { kind: "host"; wanted: number | null } | { kind: "failed"; message: string };

export interface LabPlugin {
  name: string;
  title: string;
  version: string | null;
  state: PluginState;
}

export interface LabTool {
  plugin: string;
  key: string;
  id: string;
  title: string;
  icon: string;
  shortcut: string | null;
  click: () => void;
}

export type DialogDraw = (container: HTMLElement) => unknown;

export interface LabDialog {
  id: number;
  plugin: string;
  title: string;
  render: DialogDraw;
}

export interface LabRecord {
  plugins: LabPlugin[] | null;
  tools: LabTool[];
  dialogs: LabDialog[];
}

// A listed plugin as GET /api/lab answers it.
interface Listed {
  name: string;
  title?: unknown;
  version?: unknown;
  entry?: unknown;
  host?: unknown;
  error?: unknown;
}

export interface LabDeps {
  fetch: typeof fetch;
  importModule: (url: string) => Promise<{ default?: unknown }>;
  console: Pick<Console, "info" | "warn" | "error">;
  // Moves the page's time (floored to the minute, kept within the run, realtime off).
  setTime: (time: number) => void;
  // Whether a key may act on the page (the page's general key rules).
  keyCounts: (event: KeyboardEvent) => boolean;
  window: Pick<Window, "addEventListener">;
}

export const errorText = (e: unknown): string => (e instanceof Error ? `${e.name}: ${e.message}` : String(e));

export function moduleUrl(name: string, entry: string): string {
  return `/api/lab/${encodeURIComponent(name)}/${entry.split("/").map(encodeURIComponent).join("/")}`;
}

type Event = "state" | "time";

export class Lab {
  private record: LabRecord = { plugins: null, tools: [], dialogs: [] };
  private watchers = new Set<() => void>();
  private listeners: { plugin: string; event: Event; call: (s: LabSnapshot) => void }[] = [];
  private builder = new SnapshotBuilder();
  private dialogCount = 0;
  private keysOn = false;
  private started = false;

  constructor(private deps: LabDeps) {}

  get current(): LabRecord {
    return this.record;
  }

  subscribe = (watcher: () => void): (() => void) => {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  };

  private change(next: Partial<LabRecord>): void {
    this.record = { ...this.record, ...next };
    for (const w of this.watchers) w();
  }

  private setState(name: string, state: PluginState): void {
    this.change({ plugins: (this.record.plugins ?? []).map((p) => (p.name === name ? { ...p, state } : p)) });
  }

  // Runs plugin code; an error is logged under `what` and goes no further.
  guard(plugin: string, what: string, call: () => void): void {
    try {
      call();
    } catch (e) {
      this.deps.console.error(`lab plugin ${plugin}: ${what}`, e);
    }
  }

  // Loads every plugin once per page life; a lab that does not answer hides the lab.
  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    let answer: unknown;
    try {
      const reply = await this.deps.fetch("/api/lab");
      if (!reply.ok) return;
      answer = await reply.json();
    } catch {
      return;
    }
    const list = (answer as { plugins?: unknown } | null)?.plugins;
    const listed = (Array.isArray(list) ? list : []).filter((p): p is Listed => typeof p?.name === "string");
    this.change({
      plugins: listed.map((p) => ({
        name: p.name,
        title: typeof p.title === "string" && p.title !== "" ? p.title : p.name,
        version: typeof p.version === "string" ? p.version : null,
        state: { kind: "loading" },
      })),
    });
    await Promise.all(listed.map((p) => this.load(p)));
  }

  private async load(p: Listed): Promise<void> {
    const { name } = p;
    if (p.error !== undefined && p.error !== null) {
      this.deps.console.warn(`lab plugin ${name}: ${String(p.error)}`);
      return this.setState(name, { kind: "failed", message: String(p.error) });
    }
    if (p.host !== hostVersion) {
      const wanted = typeof p.host === "number" ? p.host : null;
      this.deps.console.warn(`lab plugin ${name}: needs host ${wanted ?? "?"}, this page has ${hostVersion}`);
      return this.setState(name, { kind: "host", wanted });
    }
    const entry = typeof p.entry === "string" ? p.entry : "";
    try {
      const module = await this.deps.importModule(moduleUrl(name, entry));
      if (typeof module?.default !== "function") throw new Error(`${entry} has no default export to call`);
      await module.default(this.hostFor(name));
      const version = typeof p.version === "string" ? ` ${p.version}` : "";
      this.deps.console.info(`lab plugin ${name}${version} loaded`);
      this.setState(name, { kind: "loaded" });
    } catch (e) {
      this.deps.console.error(`lab plugin ${name} failed`, e);
      this.setState(name, { kind: "failed", message: errorText(e) });
    }
  }

  // The host object of one plugin, frozen and bound to its name.
  hostFor(name: string): object {
    const call = (method: "GET" | "POST", path: unknown, body?: unknown) => labCall(this.deps.fetch, method, path, body);
    return Object.freeze({
      version: hostVersion,
      addTool: (tool: unknown) => this.addTool(name, tool),
      openDialog: (dialog: unknown) => this.openDialog(name, dialog),
      state: () => {
        const s = this.builder.current;
        if (!s) throw new Error("the lab host has no state yet");
        return s;
      },
      on: (event: unknown, listener: unknown) => this.on(name, event, listener),
      setTime: (value: unknown) => {
        const t = typeof value === "string" ? Date.parse(value) : Number.NaN;
        if (!Number.isFinite(t)) throw new Error(`setTime: not a time: ${String(value)}`);
        this.deps.setTime(t);
      },
      api: Object.freeze({
        get: (path: unknown) => call("GET", path),
        post: (path: unknown, body?: unknown) => call("POST", path, body),
      }),
    });
  }

  private addTool(plugin: string, tool: unknown): void {
    const t = tool as { id?: unknown; onClick?: unknown; title?: unknown; icon?: unknown; key?: unknown } | null;
    if (!t || typeof t.id !== "string" || typeof t.onClick !== "function") throw new Error("addTool needs an id and an onClick");
    const id = t.id;
    const key = `${plugin}/${id}`;
    const others = this.record.tools.filter((x) => x.key !== key);
    const { key: shortcut, warning } = shortcutFor(t.key, plugin, id, (k) => others.find((x) => x.shortcut === k)?.key ?? null);
    if (warning) this.deps.console.warn(warning);
    const onClick = t.onClick as () => unknown;
    const made: LabTool = {
      plugin,
      key,
      id,
      title: typeof t.title === "string" ? t.title : id,
      icon: typeof t.icon === "string" ? t.icon : "",
      shortcut,
      click: () =>
        this.guard(plugin, `the tool ${id}`, () => {
          const done = onClick();
          if (done instanceof Promise) done.catch((e) => this.deps.console.error(`lab plugin ${plugin}: the tool ${id}`, e));
        }),
    };
    const at = this.record.tools.findIndex((x) => x.key === key);
    this.change({ tools: at === -1 ? [...this.record.tools, made] : this.record.tools.map((x, i) => (i === at ? made : x)) });
    this.listenToKeys();
  }

  private listenToKeys(): void {
    if (this.keysOn) return;
    this.keysOn = true;
    this.deps.window.addEventListener("keydown", (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.shiftKey || event.key.length !== 1 || !this.deps.keyCounts(event)) return;
      const k = event.key.toLowerCase();
      const tool = this.record.tools.find((x) => x.shortcut === k);
      if (!tool) return;
      event.preventDefault();
      tool.click();
    });
  }

  private openDialog(plugin: string, dialog: unknown): { close: () => void } {
    const d = dialog as { render?: unknown; title?: unknown } | null;
    if (!d || typeof d.render !== "function") throw new Error("openDialog needs a render");
    const id = ++this.dialogCount;
    const made: LabDialog = { id, plugin, title: typeof d.title === "string" ? d.title : plugin, render: d.render as DialogDraw };
    this.change({ dialogs: [...this.record.dialogs, made] });
    return { close: () => this.closeDialog(id) };
  }

  closeDialog(id: number): void {
    if (!this.record.dialogs.some((d) => d.id === id)) return;
    this.change({ dialogs: this.record.dialogs.filter((d) => d.id !== id) });
  }

  private on(plugin: string, event: unknown, listener: unknown): () => void {
    if ((event !== "state" && event !== "time") || typeof listener !== "function") throw new Error(`on: no event ${String(event)}`);
    const entry = { plugin, event: event as Event, call: listener as (s: LabSnapshot) => void };
    this.listeners.push(entry);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== entry);
    };
  }

  // The page's state as it renders; listeners hear of a change.
  publish(inputs: SnapshotInputs): void {
    const { snapshot, changed, timeChanged } = this.builder.offer(inputs);
    if (!changed) return;
    for (const l of [...this.listeners]) {
      if (l.event === "state" || timeChanged) this.guard(l.plugin, `a listener of ${l.event}`, () => l.call(snapshot));
    }
  }
}
