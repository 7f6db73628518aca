// The map tab of the panel: the map mode, the projection, the layer groups, the coastline archive,
// the frame rate and the units.
import { translate } from "../i18n/messages";
import type { CoastKey } from "../map/coast";
import type { LayerGroup } from "../map/style";
import { position, zoneName } from "../units/formats";
import { convertPressure, unitCodes, unitKinds, unitLabelKey, type UnitKind, type Units } from "../units/units";
import { pressureDecimals } from "../units/formats";
import type { MapMode } from "./theme";

export interface MapTabProps {
  mapMode: MapMode;
  onMapMode: (m: MapMode) => void;
  projection: "globe" | "mercator";
  onProjection: (p: "globe" | "mercator") => void;
  visible: Record<LayerGroup, boolean>;
  onVisible: (g: LayerGroup, on: boolean) => void;
  present: Record<CoastKey, boolean> | null;
  coast: CoastKey | null;
  onCoast: (k: CoastKey) => void;
  fps: 30 | 60 | null;
  onFps: (f: 30 | 60 | null) => void;
  units: Units;
  onUnits: (u: Units) => void;
}

function Choice<T extends string | number | null>(p: {
  value: T;
  current: T;
  label: string;
  tip?: string;
  disabled?: boolean;
  onPick: (v: T) => void;
}) {
  return (
    <button type="button" aria-pressed={p.value === p.current} disabled={p.disabled} data-tip={p.tip} onClick={() => p.onPick(p.value)}>
      {p.label}
    </button>
  );
}

function unitButtonLabel(kind: UnitKind, code: string): string {
  if (kind === "position") return position(46.16, "lat", code as Units["position"]).replace(/[NS]$/, "");
  if (code === "local") return translate(unitLabelKey(code), { zone: zoneName(Date.now(), "local") });
  return translate(unitLabelKey(code));
}

function unitTip(kind: UnitKind, code: string): string | undefined {
  if (kind !== "pressure") return undefined;
  const unit = code as Units["pressure"];
  const value = `${convertPressure(1013.25, unit).toFixed(pressureDecimals(unit))} ${translate(unitLabelKey(code))}`;
  return translate("units.pressureTip", { unit: translate(unitLabelKey(code)), value });
}

export function MapTab(p: MapTabProps) {
  const anyArchive = p.present !== null && (p.present.osm || p.present.gshhg);
  return (
    <div className="map-tab" title={translate("map.tabTitle")}>
      <div className="row" data-row="mode">
        <span className="row-label">{translate("map.mode")}</span>
        {(["app", "light", "dark"] as const).map((m) => (
          <Choice key={m} value={m} current={p.mapMode} label={translate(`map.mode.${m}`)} onPick={p.onMapMode} />
        ))}
      </div>
      <div className="row" data-row="projection">
        <span className="row-label">{translate("map.projection")}</span>
        {(["globe", "mercator"] as const).map((m) => (
          <Choice
            key={m}
            value={m}
            current={p.projection}
            label={translate(`map.projection.${m}`)}
            tip={`${translate(`map.projection.${m}`)} (g)`}
            onPick={p.onProjection}
          />
        ))}
      </div>
      <div className="row" data-row="layers">
        <span className="row-label">{translate("map.layers")}</span>
        {(["graticule", "cities", "countries"] as const).map((g) => (
          <button key={g} type="button" aria-pressed={p.visible[g]} onClick={() => p.onVisible(g, !p.visible[g])}>
            {translate(`map.layers.${g}`)}
          </button>
        ))}
      </div>
      {anyArchive && p.present && (
        <div className="row" data-row="coastline">
          <span className="row-label">{translate("map.coastline")}</span>
          {(["osm", "gshhg"] as const).map((k) => (
            <Choice
              key={k}
              value={k}
              current={p.coast}
              label={translate(`map.coastline.${k}`)}
              disabled={!p.present?.[k]}
              onPick={(v) => v && p.onCoast(v)}
            />
          ))}
          <span className="row-note">{translate("map.coastline.note")}</span>
        </div>
      )}
      <div className="row" data-row="fps">
        <span className="row-label">{translate("map.fps")}</span>
        {([30, 60, null] as const).map((f) => (
          <Choice key={String(f)} value={f} current={p.fps} label={f === null ? translate("map.fps.max") : String(f)} onPick={p.onFps} />
        ))}
        <span className="row-note">{translate("map.fps.unit")}</span>
      </div>
      {unitKinds.map((kind) => (
        <div className="row" data-row={`units-${kind}`} key={kind}>
          <span className="row-label">{translate(`units.${kind}`)}</span>
          {(unitCodes[kind] as readonly string[]).map((code) => (
            <Choice
              key={code}
              value={code}
              current={p.units[kind] as string}
              label={unitButtonLabel(kind, code)}
              tip={unitTip(kind, code)}
              onPick={(v) => p.onUnits({ ...p.units, [kind]: v } as Units)}
            />
          ))}
        </div>
      ))}
    </div>
  );
}
