// The page's one way of calling the API: a 2xx answer is parsed as JSON; any other status becomes
// an error whose message is the body's "error" when it has one, else the status and its text.

export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "ApiError";
  }
}

async function failure(response: Response): Promise<ApiError> {
  let message = `${response.status} ${response.statusText}`.trim();
  try {
    const body: unknown = await response.json();
    if (typeof body === "object" && body !== null && typeof (body as { error?: unknown }).error === "string") {
      message = (body as { error: string }).error;
    }
  } catch {
    // Not JSON: the status stands.
  }
  return new ApiError(message, response.status);
}

export async function getJson<T>(path: string, signal?: AbortSignal): Promise<T> {
  const response = await fetch(path, { signal });
  if (!response.ok) throw await failure(response);
  return (await response.json()) as T;
}

// A JSON body sent; the answer when its status is 2xx.
async function sendBody(method: "POST" | "PUT", path: string, body: unknown, signal?: AbortSignal): Promise<Response> {
  const response = await fetch(path, {
    method,
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
    signal,
  });
  if (!response.ok) throw await failure(response);
  return response;
}

export async function sendJson<T>(method: "POST" | "PUT", path: string, body: unknown, signal?: AbortSignal): Promise<T> {
  return (await sendJsonWithText<T>(method, path, body, signal)).value;
}

// The answer parsed, with its text as it came for a caller that keeps it (a saved route).
export async function sendJsonWithText<T>(
  method: "POST" | "PUT",
  path: string,
  body: unknown,
  signal?: AbortSignal,
): Promise<{ value: T; text: string }> {
  const response = await sendBody(method, path, body, signal);
  const text = await response.text();
  return { value: (text === "" ? null : JSON.parse(text)) as T, text };
}

// A post whose answer is read from its body's stream, for an answer drawn as it lands (the weather
// table): text() and json() hand the body over a task after its last bytes, and on a busy page a
// whole frame of the map comes between; a read of the stream ends in the task that brings them.
export async function postJsonStreamed<T>(path: string, body: unknown, signal?: AbortSignal): Promise<T> {
  const response = await sendBody("POST", path, body, signal);
  if (!response.body) return (await response.json()) as T;
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    text += decoder.decode(value, { stream: true });
  }
  text += decoder.decode();
  return JSON.parse(text) as T;
}

// A post whose answer is only its status.
export async function post(path: string, init: RequestInit = {}): Promise<Response> {
  const response = await fetch(path, { method: "POST", ...init });
  if (!response.ok) throw await failure(response);
  return response;
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
