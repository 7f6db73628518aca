import { describe, expect, it, vi } from "vitest";
import { clickField, disabledReason, type FieldFacts } from "../src/weather/fields";
import { byteValue, readValues, windByteValue } from "../src/weather/grid_answer";
import { GridSource, type Decoded, type Uploader } from "../src/weather/grid_source";
import { legendScale } from "../src/weather/legend";
import type { Run } from "../src/weather/runs";
import { colourAt, opacityOf, paint, stops, windColour } from "../src/weather/scales";
import { defaultUnits } from "../src/units/units";

describe("PNG transfers", () => {
  it.each([
    ["linear byte 0", 0, { transfer: "linear", min: -10, max: 40 }, -10],
    ["linear byte 255", 255, { transfer: "linear", min: -10, max: 40 }, 40],
    ["log byte 0 is no value", 0, { transfer: "log", min: 0.05, max: 100 }, null],
    ["log byte 1 is the minimum", 1, { transfer: "log", min: 0.05, max: 100 }, 0.05],
    ["log byte 255 is the maximum", 255, { transfer: "log", min: 0.05, max: 100 }, 100],
    ["log byte 128 is the geometric middle", 128, { transfer: "log", min: 0.05, max: 100 }, Math.sqrt(0.05 * 100)],
    ["signed byte 0 is no value", 0, { transfer: "signed", min: -20, max: 20 }, null],
    ["signed byte 1", 1, { transfer: "signed", min: -20, max: 20 }, -20],
    ["signed byte 128", 128, { transfer: "signed", min: -20, max: 20 }, 0],
  ] as const)("%s", (_, b, png, want) => {
    const v = byteValue(b, png);
    if (want === null) expect(v).toBeNull();
    else expect(v).toBeCloseTo(want, 9);
  });
  it("a wind byte maps the layer's min to max", () => expect(windByteValue(51, -10, 15)).toBeCloseTo(-5, 9));
  it("rain byte 1 (0.05 mm/h) is hidden by the smoothstep, 0.1 mm/h is not", () => {
    expect(opacityOf("rain", 0.05)).toBe(0);
    expect(opacityOf("rain", 0.1)).toBeCloseTo(0.4, 9);
    expect(opacityOf("rain", 0)).toBe(0);
  });
});

describe("the values answer", () => {
  const answer = (magic: string, values: number[], header: object): ArrayBuffer => {
    const text = new TextEncoder().encode(JSON.stringify(header));
    const buffer = new ArrayBuffer(8 + text.length + values.length * 2);
    const bytes = new Uint8Array(buffer);
    bytes.set(new TextEncoder().encode(magic), 0);
    const view = new DataView(buffer);
    view.setUint32(4, text.length, true);
    bytes.set(text, 8);
    for (const [i, v] of values.entries()) view.setInt16(8 + text.length + i * 2, v, true);
    return buffer;
  };
  it("reads raw × scale + offset", () => {
    const a = readValues(answer("MRVG", [0, 100, -100, 1], { nx: 2, ny: 2, scale: 0.1, offset: 1000 }), "pressure");
    expect([...a.values].map((v) => Math.round(v * 10) / 10)).toEqual([1000, 1010, 990, 1000.1]);
  });
  it("refuses a bad magic", () => {
    expect(() => readValues(answer("PNG!", [0], { nx: 1, ny: 1 }), "pressure")).toThrow("grid pressure: not a MRVG answer");
  });
});

describe("colour scales", () => {
  it.each([
    ["pressure at 1013", stops.pressure, 1013, [241, 254, 18]],
    ["pressure below the first stop", stops.pressure, 900, [40, 0, 0]],
    ["pressure above the last stop", stops.pressure, 1100, [255, 255, 255]],
    ["pressure halfway 1005 to 1013", stops.pressure, 1009, [138.5, 127.5, 55.5]],
    ["temp at 0", stops.temp, 0, [21, 84, 187]],
    ["temp halfway 0 to 2", stops.temp, 1, [22.5, 108, 100.5]],
    ["diff at 0", stops.diff, 0, [247, 247, 247]],
    ["rain at 10 mm/h", stops.rain, 1, [240, 70, 40]],
  ] as const)("%s", (_, scale, v, rgb) => {
    for (const [i, c] of colourAt(scale as never, v).entries()) expect(c).toBeCloseTo(rgb[i], 6);
  });
  it.each([
    ["calm", 0, [0, 0, 255]],
    [
      "45 m/s ends the sinebow",
      45,
      [
        255 * Math.max(0, -Math.cos(2 * Math.PI * 0.625)),
        0,
        255 * Math.max(Math.cos(2 * Math.PI * 0.625), 0, -Math.sin(2 * Math.PI * 0.625)),
      ],
    ],
    ["100 m/s is white", 100, [255, 255, 255]],
  ] as [string, number, number[]][])("the wind's extended sinebow: %s", (_, ms, rgb) => {
    for (const [i, c] of windColour(ms).entries()) expect(c).toBeCloseTo(rgb[i], 6);
  });
  it("clouds: white at 0.8 for 100 %", () => expect(paint("clouds", 100)).toEqual({ rgb: [255, 255, 255], alpha: 0.8 }));
  it("the wind legend ticks 0 to 70 kt every 10", () => {
    const s = legendScale("wind", defaultUnits);
    expect(s.ticks.map((t) => t.text)).toEqual(["0", "10", "20", "30", "40", "50", "60", "70"]);
    expect(s.unit).toBe("kt");
  });
});

describe("field clicks", () => {
  it.each([
    ["rain while clouds show", true, "clouds", "rain", { overlay: true, field: "clouds-rain" }],
    ["clouds while both show", true, "clouds-rain", "clouds", { overlay: true, field: "rain" }],
    ["rain while rain alone shows", true, "rain", "rain", { overlay: false, field: "rain" }],
    ["temp while wind shows", true, "wind", "temp", { overlay: true, field: "temp" }],
    ["wind while off", false, "wind", "wind", { overlay: true, field: "wind" }],
  ] as const)("%s", (_, overlay, field, kind, want) => expect(clickField(overlay, field, kind)).toEqual(want));
  const run: Run = {
    model: "gfs",
    cycle: 0,
    cycleText: "2026092700",
    leads: [0, 3, 6],
    fields: { clouds: 2 },
    onDemand: [],
    hasMsl: false,
  };
  const facts: FieldFacts = { run, model: { id: "gfs", label: "GFS 0.25°", fields: ["pressure", "clouds", "rain"] }, compared: false };
  it.each([
    ["pressure", "this run has no pressure"],
    ["clouds", "not downloaded for this run: mrv-fetch fetch --vars tcdc,prate,tmp2, or mrv-api --fetch"],
    ["temp", "GFS gives no air temperature"],
    ["wind", null],
  ] as const)("%s disabled: %s", (kind, why) => expect(disabledReason(kind, facts, undefined)).toBe(why));
});

describe("the grid source", () => {
  const run = (model: string, cycle: string, to: number): Run => ({
    model,
    cycle: Date.parse(`${cycle.slice(0, 4)}-${cycle.slice(4, 6)}-${cycle.slice(6, 8)}T${cycle.slice(8)}:00:00Z`),
    cycleText: cycle,
    leads: Array.from({ length: to / 3 + 1 }, (_, i) => i * 3),
    fields: {},
    onDemand: [],
    hasMsl: true,
  });
  const header = { nx: 2, ny: 2, lo1: 0, la1: 90, dx: 180, dy: 180, globalGrid: true, min: [0, 0], max: [1, 1] };
  const make = () => {
    const urls: string[] = [];
    const removed: number[] = [];
    let made = 0;
    const fetcher = vi.fn(async (url: string) => {
      urls.push(url);
      return new Response("png", { headers: { "x-mrv-grid": JSON.stringify(header) } });
    });
    const source = new GridSource<number>("wind", "png", true, fetcher, async () => ({ close() {} }) as unknown as ImageBitmap);
    const uploader: Uploader<number> = { upload: (_d: Decoded) => ++made, remove: (t) => void removed.push(t) };
    source.attach(uploader);
    source.onError = (m) => console.error(m);
    return { source, urls, removed };
  };
  const settle = () => new Promise((r) => setTimeout(r, 5));

  it("asks the bracket and the look-ahead, two at a time, and is ready once uploaded", async () => {
    const { source, urls } = make();
    const r = run("gfs", "2026092712", 120);
    source.setRun(r);
    source.setTime(r.cycle + 1.5 * 3_600_000);
    expect(urls).toEqual(["/api/grid?cycle=2026092712&lead=0&format=png", "/api/grid?cycle=2026092712&lead=3&format=png"]);
    await new Promise((r) => setTimeout(r, 200));
    expect(urls.length).toBe(3);
    source.uploadPending();
    expect(source.status()).toBe("ready");
    expect(source.frame()?.mix).toBeCloseTo(0.5, 9);
  });

  it("a new lead of the same run keeps the textures; another model clears them", async () => {
    const { source, removed } = make();
    const r = run("gfs", "2026092712", 120);
    source.setRun(r);
    source.setTime(r.cycle);
    for (let i = 0; i < 4; i++) await settle();
    source.uploadPending();
    const held = source.textureCount();
    expect(held).toBeGreaterThan(0);
    source.setRun({ ...r, leads: [...r.leads, 123] });
    expect(source.textureCount()).toBe(held);
    expect(removed).toEqual([]);
    source.setRun(run("ecmwf-ifs", "2026092712", 120));
    expect(source.textureCount()).toBe(0);
    expect(removed.length).toBe(held);
  });

  it("an answer without its header is an error", async () => {
    const errors: string[] = [];
    const source = new GridSource<number>(
      "wind",
      "png",
      true,
      async () => new Response("x"),
      async () => ({}) as ImageBitmap,
    );
    source.onError = (m) => errors.push(m);
    const r = run("gfs", "2026092712", 6);
    source.setRun(r);
    source.setTime(r.cycle);
    for (let i = 0; i < 4; i++) await settle();
    expect(errors[0]).toBe("grid response without X-MRV-Grid header");
  });
});
