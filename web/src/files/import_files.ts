// Importing the files the user picked: each read and stored in turn, its colour taken against
// the imports before it; each failure becomes one line naming its file.
import { translate } from "../i18n/messages";
import { type ImportRecord, importColour, importRecord } from "./imports_store";
import { type FileLike, readRouteFile } from "./read_route_file";

export interface ImportDeps {
  id: () => string;
  now: () => number;
  put: (record: ImportRecord) => Promise<void>;
}

export interface ImportOutcome {
  added: ImportRecord[];
  errors: string[];
}

export async function importFiles(files: FileLike[], newestFirst: ImportRecord[], deps: ImportDeps): Promise<ImportOutcome> {
  const added: ImportRecord[] = [];
  const errors: string[] = [];
  for (const file of files) {
    try {
      const read = await readRouteFile(file);
      const record = importRecord(read, deps.id(), deps.now(), importColour([...added].reverse().concat(newestFirst)));
      await deps.put(record);
      added.push(record);
    } catch (e) {
      errors.push(translate("files.failed", { file: file.name, message: e instanceof Error ? e.message : String(e) }));
    }
  }
  return { added, errors };
}

// The box of some lines as [[west, south], [east, north]]; null for none.
export function boundsOf(lines: [number, number][][]): [[number, number], [number, number]] | null {
  let w = Number.POSITIVE_INFINITY;
  let s = Number.POSITIVE_INFINITY;
  let e = Number.NEGATIVE_INFINITY;
  let n = Number.NEGATIVE_INFINITY;
  for (const line of lines) {
    for (const [lon, lat] of line) {
      w = Math.min(w, lon);
      e = Math.max(e, lon);
      s = Math.min(s, lat);
      n = Math.max(n, lat);
    }
  }
  return w <= e
    ? [
        [w, s],
        [e, n],
      ]
    : null;
}
