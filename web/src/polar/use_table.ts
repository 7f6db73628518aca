// The speed table of a boat and its options, asked once and kept for the page's life.
import { useEffect, useState } from "react";
import { errorText, getJson } from "../api/http";
import { polarOptions, tablePath } from "./requests";
import type { TableAnswer } from "./types";

const kept = new Map<string, Promise<TableAnswer>>();

function tableOf(path: string): Promise<TableAnswer> {
  let p = kept.get(path);
  if (!p) {
    p = getJson<TableAnswer>(path);
    kept.set(path, p);
    // A failure is not kept: the next look asks again.
    p.catch(() => kept.delete(path));
  }
  return p;
}

export function useTable(boat: string | null, opt: string): { table: TableAnswer | null; error: string | null } {
  const path = boat === null ? null : tablePath(boat, polarOptions(opt));
  const [state, setState] = useState<{ path: string | null; table: TableAnswer | null; error: string | null }>({
    path: null,
    table: null,
    error: null,
  });
  useEffect(() => {
    if (path === null) return;
    let gone = false;
    tableOf(path).then(
      (table) => !gone && setState({ path, table, error: null }),
      (e: unknown) => !gone && setState({ path, table: null, error: errorText(e) }),
    );
    return () => {
      gone = true;
    };
  }, [path]);
  return state.path === path ? state : { table: null, error: null };
}
