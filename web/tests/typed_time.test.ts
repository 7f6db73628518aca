import { describe, expect, it } from "vitest";
import { parseTypedTime } from "../src/units/typed_time";

const reference = Date.UTC(2026, 8, 13, 12, 30); // 2026-09-13T12:30Z

describe("a typed time, in UTC", () => {
  const cases: [string, string | null][] = [
    ["27/09 21:14", "2026-09-27T21:14:00.000Z"],
    ["2026-09-27 21:14", "2026-09-27T21:14:00.000Z"],
    ["2026-09-27T21:14:05", "2026-09-27T21:14:05.000Z"],
    ["2026-09-2721:14", "2026-09-27T21:14:00.000Z"],
    ["21:14", "2026-09-13T21:14:00.000Z"],
    ["27/09/2027 06:00", "2027-09-27T06:00:00.000Z"],
    ["Sun 27/09 21:14", "2026-09-27T21:14:00.000Z"],
    ["31/02 10:00", null],
    ["25:00", null],
    ["12:60", null],
    ["2026-13-01 10:00", null],
    ["00/09 10:00", null],
    ["2026-02-29 10:00", null],
    ["29/02/2028 10:00", "2028-02-29T10:00:00.000Z"],
    ["noon", null],
    ["", null],
  ];
  it.each(cases)("%s", (text, expected) => {
    const ms = parseTypedTime(text, reference, "utc");
    expect(ms === null ? null : new Date(ms).toISOString()).toBe(expected);
  });
});

describe("a typed time, in local time", () => {
  it("reads the fields in the browser's zone", () => {
    const ms = parseTypedTime("27/09 21:14", reference, "local");
    expect(ms).toBe(new Date(2026, 8, 27, 21, 14).getTime());
  });
});
