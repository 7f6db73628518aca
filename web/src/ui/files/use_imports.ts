// The imported tracks and routes: read once from the database, imported from picked files,
// drawn on the map in their colours, ticked, fitted and deleted.
import type { Map as MapLibreMap } from "maplibre-gl";
import { type RefObject, useCallback, useEffect, useRef, useState } from "react";
import { boundsOf, importFiles } from "../../files/import_files";
import { deleteImport, type ImportRecord, listImports, putImport } from "../../files/imports_store";
import type { FileLike } from "../../files/read_route_file";
import type { Earth } from "../../map/earth";
import { ImportsLayer } from "../../map/imports_layer";
import { newId } from "../../storage/ids";

export interface Imports {
  imports: ImportRecord[];
  errors: string[];
  importChosen: (files: FileLike[]) => Promise<void>;
  setDrawn: (id: string, drawn: boolean) => void;
  remove: (id: string) => void;
  fit: (record: ImportRecord) => void;
}

function fitLines(map: MapLibreMap | undefined, lines: [number, number][][]): void {
  const box = boundsOf(lines);
  if (map && box) map.fitBounds(box, { padding: 80, maxZoom: 10, duration: 600 });
}

export function useImports(earth: RefObject<Earth | null>, mapReady: boolean): Imports {
  const [imports, setImports] = useState<ImportRecord[]>([]);
  const [errors, setErrors] = useState<string[]>([]);
  const latest = useRef(imports);
  latest.current = imports;

  // A list that cannot be read counts as empty.
  useEffect(() => {
    listImports()
      .then((stored) => setImports((now) => [...now, ...stored.filter((s) => !now.some((n) => n.id === s.id))]))
      .catch(() => undefined);
  }, []);

  const layer = useRef<ImportsLayer | null>(null);
  useEffect(() => {
    const e = earth.current;
    if (!mapReady || !e || layer.current) return;
    // Sources can only be added once the style has loaded.
    return e.whenStyled(() => {
      if (layer.current) return;
      const l = new ImportsLayer();
      l.addTo(e.map, latest.current);
      layer.current = l;
    });
  }, [mapReady, earth]);
  useEffect(() => layer.current?.set(imports), [imports]);

  const importChosen = useCallback(
    async (files: FileLike[]) => {
      const out = await importFiles(files, latest.current, { id: newId, now: Date.now, put: putImport });
      setImports((now) => [...[...out.added].reverse(), ...now]);
      setErrors(out.errors);
      if (files.length === 1 && out.added.length === 1) fitLines(earth.current?.map, out.added[0].lines);
    },
    [earth],
  );

  const setDrawn = useCallback((id: string, drawn: boolean) => {
    const record = latest.current.find((r) => r.id === id);
    if (!record) return;
    const next = { ...record, drawn };
    setImports((now) => now.map((r) => (r.id === id ? next : r)));
    putImport(next).catch((e) => console.warn("mrv: the import's drawn state was not kept", e));
  }, []);

  const remove = useCallback((id: string) => {
    setImports((now) => now.filter((r) => r.id !== id));
    deleteImport(id).catch((e) => console.warn("mrv: the import was not deleted", e));
  }, []);

  const fit = useCallback((record: ImportRecord) => fitLines(earth.current?.map, record.lines), [earth]);

  return { imports, errors, importChosen, setDrawn, remove, fit };
}
