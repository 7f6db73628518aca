// The fetch status, polled for the page's whole life.
import { useEffect, useRef, useState } from "react";
import { FetchPoller } from "../downloads/poller";
import { noFetchState, type FetchState } from "../downloads/types";

export function useFetchStatus(passesEnded: () => void): FetchState {
  const [status, setStatus] = useState<FetchState>(noFetchState);
  const ended = useRef(passesEnded);
  ended.current = passesEnded;
  useEffect(() => {
    const poller = new FetchPoller({ status: setStatus, passesEnded: () => ended.current() });
    poller.start();
    return () => poller.stop();
  }, []);
  return status;
}

// A clock that ticks every second while on.
export function useSeconds(on: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!on) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [on]);
  return now;
}
