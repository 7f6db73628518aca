// The models dialog's body: one row per model, the shown one marked, and the notes under them.
import type { Zone } from "../units/formats";
import { zoneName } from "../units/formats";
import { modelRows } from "../weather/models_table";
import type { ModelInfo } from "../weather/runs";

export function ModelsDialog({ models, shown, now, zone }: { models: ModelInfo[]; shown: string; now: number; zone: Zone }) {
  const rows = modelRows(models, shown, now, zone);
  return (
    <>
      <table className="models-table">
        <thead>
          <tr>
            <th>model</th>
            <th>grid</th>
            <th>runs</th>
            <th>forecast</th>
            <th>out</th>
            <th>fields</th>
            <th>here</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.id} data-model={r.id} className={r.shown ? "shown" : undefined}>
              <td>
                <strong>{r.model.name}</strong>
                {r.shown && <span className="on-map"> on the map</span>}
                <div className="muted">{r.model.kind}</div>
                {r.model.note && <div className="muted">{r.model.note}</div>}
              </td>
              <td>
                {r.grid.step}
                <div className="muted">{r.grid.area}</div>
              </td>
              <td>{r.runs}</td>
              <td>{r.forecast}</td>
              <td>{r.out}</td>
              <td>{r.fields}</td>
              <td>{r.here}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="muted">The game’s boats sail GFS; the other models are there to compare with.</p>
      <p className="muted">Grid: the distance between two of its points, north to south; east to west it shrinks away from the equator.</p>
      <p className="muted">Physics models solve the atmosphere’s equations; AI models forecast from what they learnt of past weather.</p>
      <p className="muted">
        A run is named by its hour in UTC and comes out step by step, hours later; times here in {zoneName(now, zone)}.
      </p>
    </>
  );
}
