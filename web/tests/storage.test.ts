import { afterEach, describe, expect, it, vi } from "vitest";
import { closeDb, openDb } from "../src/storage/db";
import { newId } from "../src/storage/ids";
import { keys, read, rewriteLegacyValues, toggle, write } from "../src/storage/keys";

afterEach(() => {
  closeDb();
  vi.restoreAllMocks();
});

describe("local storage keys", () => {
  const cases: [string, keyof typeof keys, string | null, unknown][] = [
    ["a boolean 1", "hudOpen", "1", true],
    ["a boolean of another text", "hudOpen", "true", false],
    ["a choice", "theme", "light", "light"],
    ["a choice not known", "theme", "sepia", "auto"],
    ["no mode", "mode", null, null],
    ["fps max", "fps", "max", null],
    ["fps 60", "fps", "60", 60],
    ["the legacy heat", "polarHeat", "numbers", "table"],
    ["a twa too large", "polarTwa", "181", 60],
    ["a width", "sideWidth", "512.5", 512.5],
    ["a width below zero", "sideWidth", "-3", null],
    [
      "a boat with bad members",
      "boat",
      '{"boat":"x y","opt":"lq","sail":"spi","stamina":120}',
      { boat: "imoca", opt: "lhrfpwmjca", sail: "spi", tack: "auto", stamina: 100 },
    ],
    ["a boat that is not JSON", "boat", "{", { boat: "imoca", opt: "lhrfpwmjca", sail: "auto", tack: "auto", stamina: 100 }],
    ["no race", "race", "", null],
  ];
  it.each(cases)("%s", (_name, key, stored, expected) => {
    if (stored !== null) window.localStorage.setItem(keys[key].key, stored);
    expect(read(keys[key] as never)).toEqual(expected);
  });

  it("takes the side panel's defaults from the legacy polar keys", () => {
    window.localStorage.setItem("mrv.polar.open", "1");
    window.localStorage.setItem("mrv.polar.tab", "table");
    expect(read(keys.sideOpen)).toBe(true);
    expect(read(keys.sideTab)).toBe("speeds");
  });

  const legacy: [string, string][] = [
    ["race", "router"],
    ["boat", "router"],
    ["route", "router"],
    ["player", "weather"],
    ["map", "map"],
  ];
  it.each(legacy)("rewrites the stored tab %s", (stored, now) => {
    window.localStorage.setItem("mrv.hud.tab", stored);
    rewriteLegacyValues();
    expect(window.localStorage.getItem("mrv.hud.tab")).toBe(now);
  });

  it("reads defaults and drops writes when storage refuses", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(read(keys.theme)).toBe("auto");
    expect(() => write(keys.theme, "dark")).not.toThrow();
    expect(toggle(keys.fleet)).toBe(false);
  });
});

describe("the database", () => {
  it("opens mrv at version 2 with its three stores", async () => {
    const db = await openDb();
    expect(db.name).toBe("mrv");
    expect(db.version).toBe(2);
    expect([...db.objectStoreNames].sort()).toEqual(["imports", "route-data", "routes"]);
    expect(db.transaction("routes").objectStore("routes").keyPath).toBe("id");
    expect(db.transaction("route-data").objectStore("route-data").keyPath).toBeNull();
  });

  it("keeps the records of a version 1 database when it upgrades", async () => {
    closeDb();
    await new Promise<void>((resolve) => {
      const del = indexedDB.deleteDatabase("mrv");
      del.onsuccess = () => resolve();
    });
    await new Promise<void>((resolve, reject) => {
      const r = indexedDB.open("mrv", 1);
      r.onupgradeneeded = () => r.result.createObjectStore("routes", { keyPath: "id" }).put({ id: "kept" });
      r.onsuccess = () => {
        r.result.close();
        resolve();
      };
      r.onerror = () => reject(r.error);
    });
    const db = await openDb();
    const kept = await new Promise((resolve) => {
      const get = db.transaction("routes").objectStore("routes").get("kept");
      get.onsuccess = () => resolve(get.result);
    });
    expect(kept).toEqual({ id: "kept" });
    expect(db.objectStoreNames.contains("imports")).toBe(true);
  });

  it("forgets a failed open so the next one tries again", async () => {
    closeDb();
    const broken = {
      open: () => {
        throw new Error("no database");
      },
    } as unknown as IDBFactory;
    await expect(openDb(broken)).rejects.toThrow();
    await Promise.resolve();
    const db = await openDb();
    expect(db.version).toBe(2);
  });
});

describe("new ids", () => {
  it("are random UUIDs", () => {
    expect(newId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newId()).not.toBe(newId());
  });
  it("fall back to the time and a random tail without a UUID source", () => {
    const c = globalThis.crypto as { randomUUID?: unknown };
    const saved = c.randomUUID;
    Object.defineProperty(c, "randomUUID", { value: undefined, configurable: true });
    try {
      expect(newId()).toMatch(/^[0-9a-z]+-[0-9a-z]{8}$/);
    } finally {
      Object.defineProperty(c, "randomUUID", { value: saved, configurable: true });
    }
  });
});
