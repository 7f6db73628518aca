// The finished routes' saver: each request is stored in one transaction on this thread, which the
// page's drawing does not hold up, and answered with the moment it was stored.
import { openDb } from "../storage/db";
import { saveReply, type SaveRequest } from "./routes_store";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<SaveRequest>) => void) | null;
  postMessage(m: unknown): void;
};

// Opened at start, ahead of the first route.
openDb().catch(() => undefined);

scope.onmessage = (event) => {
  void saveReply(event.data).then((reply) => scope.postMessage(reply));
};
