// The routes tab's imported list: the import button, one line per file that failed, and a row
// per import with its draw box, colour, name, kind and distance.
import { useRef, useState } from "react";
import { importExtensions } from "../../files/read_route_file";
import type { ImportRecord } from "../../files/imports_store";
import { translate } from "../../i18n/messages";
import { convertDistance, type Units } from "../../units/units";
import { showDistance } from "../../units/show";
import type { Imports } from "./use_imports";

const metresPerNm = 1852;

function distanceText(nm: number, unit: Units["distance"]): string {
  const metres = nm * metresPerNm;
  return showDistance(metres, unit, convertDistance(metres, unit) < 100 ? 1 : 0);
}

function Row({ record, imports, unit }: { record: ImportRecord; imports: Imports; unit: Units["distance"] }) {
  const [arming, setArming] = useState(false);
  return (
    <div className="import-row" data-id={record.id}>
      <input
        type="checkbox"
        checked={record.drawn}
        aria-label={record.name}
        onChange={(e) => imports.setDrawn(record.id, e.currentTarget.checked)}
      />
      <span className="swatch" style={{ background: record.color }} />
      <button type="button" className="import-open" onClick={() => imports.fit(record)}>
        <span className="import-name">{record.name}</span>
        <span className="import-kind">{translate(record.kind === "track" ? "imports.trace" : "imports.route")}</span>
        <span className="import-distance">{distanceText(record.distance, unit)}</span>
      </button>
      <button
        type="button"
        className={`import-delete${arming ? " arming" : ""}`}
        title={arming ? translate("imports.again") : translate("imports.delete")}
        aria-label={arming ? translate("imports.again") : translate("imports.delete")}
        onBlur={() => setArming(false)}
        onClick={() => (arming ? imports.remove(record.id) : setArming(true))}
      >
        ×
      </button>
    </div>
  );
}

export function ImportedList({ imports, unit }: { imports: Imports; unit: Units["distance"] }) {
  const picker = useRef<HTMLInputElement>(null);
  const list = imports.imports;
  const drawn = list.filter((r) => r.drawn).length;
  return (
    <section className="imports">
      <div className="imports-head">
        <span className="section-name">{translate("imports.title")}</span>
        <span className="section-summary">
          {list.length ? translate("imports.count", { n: list.length, drawn }) : translate("imports.none")}
        </span>
        <button type="button" onClick={() => picker.current?.click()}>
          {translate("imports.button")}
        </button>
        <input
          ref={picker}
          type="file"
          multiple
          hidden
          accept={importExtensions}
          onChange={(e) => {
            const input = e.currentTarget;
            const files = Array.from(input.files ?? []);
            input.value = "";
            if (files.length) void imports.importChosen(files);
          }}
        />
      </div>
      {imports.errors.map((line) => (
        <div key={line} className="import-error">
          {line}
        </div>
      ))}
      {list.map((record) => (
        <Row key={record.id} record={record} imports={imports} unit={unit} />
      ))}
    </section>
  );
}
