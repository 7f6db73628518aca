import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialView, routerSettings, viewAfterHashChange } from "../src/hash/setup";
import { defaultRouter } from "../src/storage/keys";
import { defaultView, readHash, writeHash } from "../src/hash/view";
import { HashWriter, restoreHash } from "../src/hash/writer";
import { normalSteps } from "../src/hash/steps";

describe("writing the hash", () => {
  it("writes the default view", () => {
    expect(writeHash(defaultView())).toBe("#proj=globe&c=-30.00,30.00,1.80&t=now&boat=imoca");
  });
  it("writes the keys that differ, in their order, with plain commas, colons and at signs", () => {
    const v = defaultView();
    v.time = Date.UTC(2026, 8, 27, 21, 14, 30);
    v.center = { lon: 190, lat: 10.123, zoom: 3 };
    v.overlay = true;
    v.field = "temp";
    v.boat.opt = "";
    v.boat.tack = "port";
    v.via = [
      { lon: 1, lat: 2, gate: 2 },
      { lon: 3, lat: 4, gate: null },
    ];
    v.steps = "10m@6h,30m@12h,1h";
    v.units.time = "utc";
    expect(writeHash(v)).toBe(
      "#proj=globe&c=-170.00,10.12,3.00&t=2026-09-27T21:14Z&overlay=temp&boat=imoca&opt=-&tack=p&tz=utc" +
        "&via=g2,1.0000,2.0000,3.0000,4.0000&steps=10m@6h,30m@12h,1h",
    );
  });
  it("reads back what it writes", () => {
    const v = defaultView();
    v.proj = "mercator";
    v.isobars = true;
    v.particles = false;
    v.buoy = [-4.5, 47.25];
    v.boat = { boat: "figaro3", opt: "lf", sail: "code0", tack: "starboard", stamina: 80 };
    v.race = "vendee-2026";
    v.days = "max";
    v.box = 180;
    v.night = { from: "2200", to: "0600" };
    v.nightn = "any";
    v.substep = 20;
    const text = writeHash(v);
    const again = initialView(text);
    expect(writeHash(again)).toBe(text);
  });
});

describe("reading the hash", () => {
  // [hash text, the view member it sets, its value (undefined: ignored)]
  const cases: [string, string, unknown][] = [
    [
      "via=g2,1,2,3,4",
      "via",
      [
        { gate: 2, lon: 1, lat: 2 },
        { gate: null, lon: 3, lat: 4 },
      ],
    ],
    ["via=1,x", "via", undefined],
    ["via=1,2,3", "via", undefined],
    ["via=1,95,3,4", "via", [{ gate: null, lon: 3, lat: 4 }]],
    ["days=17", "days", undefined],
    ["days=max", "days", "max"],
    ["days=16", "days", 16],
    ["c=1,2", "center", undefined],
    ["c=1,2,3", "center", { lon: 1, lat: 2, zoom: 3 }],
    ["night=2200-0600&nightn=16", "night", undefined],
    ["night=22:00-0600&nightn=any", "night", { from: "2200", to: "0600" }],
    ["night=0600-0600", "night", undefined],
    ["steps=10m@6h,20m@24h,1h", "steps", "progressive"],
    ["steps=10m@6h@7h,1h", "steps", undefined],
    ["box=none", "box", 180],
    ["res=%20XL", "res", "xl"],
  ];
  it.each(cases)("%s", (text, member, expected) => {
    expect((readHash(text) as Record<string, unknown>)[member]).toEqual(expected);
  });

  const options: [string, string | undefined][] = [
    ["opt=fl", "lf"],
    ["opt=lz", undefined],
    ["opt=-", ""],
    ["opt=acjmwpfrhl", "lhrfpwmjca"],
  ];
  it.each(options)("%s", (text, expected) => expect(readHash(text).boat?.opt).toBe(expected));

  it("ignores a key that does not read and keeps the others", () => {
    const h = readHash("#proj=flat&isobars=1&t=garbage&model=ECMWF");
    expect(h).toEqual({ isobars: true });
  });
});

describe("the stored night window", () => {
  const cases: [string, unknown, unknown, unknown][] = [
    ["with colons and any number of orders", { from: "22:00", to: "06:00", orders: "any" }, { from: "2200", to: "0600" }, "any"],
    ["without colons, 3 orders", { from: "2200", to: "0600", orders: 3 }, { from: "2200", to: "0600" }, 3],
    ["orders null", { from: "2200", to: "0600", orders: null }, { from: "2200", to: "0600" }, "any"],
    ["no orders", { from: "2200", to: "0600" }, { from: "2200", to: "0600" }, 0],
    ["an hour past 23", { from: "25:00", to: "06:00" }, null, 0],
    ["a minute past 59", { from: "22:00", to: "06:60" }, null, 0],
    ["the same start and end", { from: "06:00", to: "0600" }, null, 0],
    ["not a record", "22:00-06:00", null, 0],
  ];
  it.each(cases)("%s", (_name, night, expected, nightn) => {
    const r = routerSettings({ ...defaultRouter, night });
    expect(r.night).toEqual(expected);
    expect(r.nightn).toEqual(nightn);
  });
});

describe("the view at start", () => {
  beforeEach(() => {
    window.localStorage.setItem("mrv.race", "vendee-2026");
    window.localStorage.setItem("mrv.boat", JSON.stringify({ boat: "class40", opt: "lh", stamina: 50 }));
    window.localStorage.setItem("mrv.router", JSON.stringify({ steps: "5m", box: 40, resolution: "xl", staminaOff: true }));
  });

  it("takes a hash with boat=figaro3 as a whole setup: no race, the router's defaults", () => {
    const v = initialView("#boat=figaro3");
    expect(v.boat).toEqual({ boat: "figaro3", opt: "lhrfpwmjca", sail: "auto", tack: "auto", stamina: 100 });
    expect(v.race).toBeNull();
    expect([v.steps, v.box, v.res, v.staminaOff]).toEqual(["progressive", 20, "l", false]);
  });

  it("takes the boat and race from storage, and each router setting from the hash, else storage", () => {
    const v = initialView("#box=10");
    expect(v.boat.boat).toBe("class40");
    expect(v.boat.opt).toBe("lh");
    expect(v.race).toBe("vendee-2026");
    expect([v.steps, v.box, v.res, v.staminaOff]).toEqual(["5m", 10, "xl", true]);
  });

  it("takes the units key by key over storage", () => {
    window.localStorage.setItem("mrv.units", JSON.stringify({ speed: "kmh", temp: "f" }));
    const v = initialView("#spd=mph");
    expect(v.units).toMatchObject({ speed: "mph", temp: "f", distance: "nm" });
  });

  it("reopens a stored hash at the present time", () => {
    window.localStorage.setItem("mrv.hash", "#t=2026-01-01T00:00Z&proj=mercator");
    restoreHash();
    expect(window.location.hash).toBe("#t=now&proj=mercator");
    const v = initialView(window.location.hash);
    expect(v.proj).toBe("mercator");
    expect(v.time).toBe("now");
  });

  it("keeps a restored hash's commas and colons readable, and passes over a stored text without #", () => {
    window.localStorage.setItem("mrv.hash", "#c=-30.00,30.00,1.80&t=2026-01-01T00:00Z&via=g1,1,2");
    restoreHash();
    expect(window.location.hash).toBe("#c=-30.00,30.00,1.80&t=now&via=g1,1,2");
    window.history.replaceState(null, "", "/");
    window.localStorage.setItem("mrv.hash", "proj=mercator");
    restoreHash();
    expect(window.location.hash).toBe("");
  });

  it("leaves an address that has a hash alone", () => {
    window.localStorage.setItem("mrv.hash", "#proj=mercator");
    window.history.replaceState(null, "", "/#proj=globe");
    restoreHash();
    expect(window.location.hash).toBe("#proj=globe");
  });
});

describe("a hash change", () => {
  it("resets the setup keys a boat hash lacks, and keeps them otherwise", () => {
    const v = defaultView();
    v.race = "r1";
    v.box = 40;
    v.follow = true;
    v.dest = [1, 2];
    const plain = viewAfterHashChange(v, "#isobars=1");
    expect([plain.race, plain.box, plain.follow, plain.isobars]).toEqual(["r1", 40, true, true]);
    const boat = viewAfterHashChange(v, "#boat=figaro3&wstep=1");
    expect([boat.race, boat.box, boat.follow, boat.wstep, boat.boat.boat, boat.dest]).toEqual([null, 20, false, 1, "figaro3", [1, 2]]);
  });
});

describe("the hash writer", () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => vi.useRealTimers());

  it("gives three changes within 200 ms after a write one more write, 1000 ms after the first", () => {
    const replace = vi.spyOn(window.history, "replaceState");
    const writer = new HashWriter();
    writer.offer("#a=1");
    expect(replace).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(50);
    writer.offer("#a=2");
    vi.advanceTimersByTime(50);
    writer.offer("#a=3");
    vi.advanceTimersByTime(100);
    writer.offer("#a=4");
    expect(replace).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(799);
    expect(replace).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(replace).toHaveBeenCalledTimes(2);
    expect(window.location.hash).toBe("#a=4");
    expect(window.localStorage.getItem("mrv.hash")).toBe("#a=4");
    vi.advanceTimersByTime(5000);
    expect(replace).toHaveBeenCalledTimes(2);
    writer.dispose();
    replace.mockRestore();
  });

  it("writes a pending text at once when the page is hidden", () => {
    const writer = new HashWriter();
    writer.offer("#a=1");
    writer.offer("#a=2");
    expect(window.location.hash).toBe("#a=1");
    window.dispatchEvent(new Event("pagehide"));
    expect(window.location.hash).toBe("#a=2");
    writer.dispose();
  });

  it("does nothing for the hash the address already has", () => {
    window.history.replaceState(null, "", "/#same=1");
    const replace = vi.spyOn(window.history, "replaceState");
    const writer = new HashWriter();
    writer.offer("#same=1");
    expect(replace).not.toHaveBeenCalled();
    writer.dispose();
    replace.mockRestore();
  });
});

describe("steps texts", () => {
  const cases: [string, string | null][] = [
    ["progressive", "progressive"],
    ["10m@6h,20m@24h,1h", "progressive"],
    ["10@6,20@24,60", "progressive"],
    ["2m@90m,30m", "2m@90m,30m"],
    ["7m", null],
    ["10m@6h,20m@4h,1h", null],
    ["10m,1h", null],
  ];
  it.each(cases)("%s", (text, expected) => expect(normalSteps(text)).toBe(expected));
});
