// The 10-day transatlantic answer that mrv_bench_route_api keeps in the build folder, or, without
// it, a route the program computes on the fixture's Atlantic (said on the output).
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { buildDir } from "../../../web/e2e/program.mjs";

export const keptAnswerPath = join(buildDir, "bench", "route_api", "route_api_answer.json");

export async function routeAnswerText(serverUrl) {
  if (existsSync(keptAnswerPath)) return readFileSync(keptAnswerPath, "utf8");
  console.log(`no ${keptAnswerPath} (mrv_bench_route_api keeps it there): a route across the fixture's Atlantic instead`);
  return fixtureRouteText(serverUrl);
}

// A 5-day route of the IMOCA across the fixture's Atlantic, as the program answers it.
export async function fixtureRouteText(serverUrl) {
  const body = {
    boat: "imoca",
    options: "lhrfpwmjca",
    sail: "auto",
    stamina: 100,
    from: { lat: 40, lon: -60 },
    to: { lat: 45, lon: -10 },
    days: 5,
    isochrones: "hourly",
  };
  const response = await fetch(`${serverUrl}/api/route`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`the fixture's route failed: ${text}`);
  return text;
}
