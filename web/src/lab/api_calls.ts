// A plugin's calls to the local API: only paths under /api/, JSON in and out.

export function apiPathProblem(path: unknown): string | null {
  if (typeof path === "string" && path.startsWith("/api/") && !path.includes("..")) return null;
  return `the lab host calls the API under /api/ only, not ${String(path)}`;
}

export async function labCall(fetcher: typeof fetch, method: "GET" | "POST", path: unknown, body?: unknown): Promise<unknown> {
  const problem = apiPathProblem(path);
  if (problem) throw new Error(problem);
  const init: RequestInit =
    method === "POST"
      ? { method, headers: { "content-type": "application/json" }, body: JSON.stringify(body === undefined ? null : body) }
      : { method };
  const reply = await fetcher(path as string, init);
  const text = await reply.text();
  if (!reply.ok) throw new Error(`${method} ${path as string}: ${reply.status} ${text.slice(0, 200)}`);
  return text === "" ? null : JSON.parse(text);
}
