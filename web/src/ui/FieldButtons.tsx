// The toolbar's field buttons in weather mode: wind, temperature, clouds, rain and pressure.
import { translate } from "../i18n/messages";
import type { FieldKind } from "../weather/fields";
import { Group, Icon } from "./Toolbar";

export const fieldButtons: { kind: FieldKind; key: string; icon: string }[] = [
  { kind: "wind", key: "W", icon: "M2 6h8a2 2 0 1 0-2-2M2 10h10a2 2 0 1 1-2 2" },
  { kind: "temp", key: "T", icon: "M7 2h2v8a3 3 0 1 1-2 0z" },
  { kind: "clouds", key: "C", icon: "M4 12h7a3 3 0 0 0 0-6 4 4 0 0 0-7.5 1A2.5 2.5 0 0 0 4 12z" },
  { kind: "rain", key: "R", icon: "M8 2C6 6 4 8 4 10a4 4 0 0 0 8 0c0-2-2-4-4-8z" },
  { kind: "pressure", key: "P", icon: "M8 2a6 6 0 1 0 0 12A6 6 0 0 0 8 2zM8 8l3-3" },
];

export function fieldTip(kind: FieldKind, key: string, pressed: boolean, why: string | null): string {
  const title = translate(`fields.${kind}`);
  if (why) return translate("fields.disabledTip", { title, why });
  return translate(pressed ? "fields.pressedTip" : "fields.tip", { title, key });
}

export function FieldButtons(p: {
  pressed: FieldKind[];
  reasons: Partial<Record<FieldKind, string | null>>;
  onField: (k: FieldKind) => void;
}) {
  return (
    <Group name="tb-fields" label={translate("fields.group")}>
      {fieldButtons.map(({ kind, key, icon }) => {
        const pressed = p.pressed.includes(kind);
        const why = p.reasons[kind] ?? null;
        return (
          <button
            key={kind}
            type="button"
            className="icon"
            data-field={kind}
            aria-label={translate(`fields.${kind}`)}
            aria-pressed={pressed}
            disabled={why !== null}
            data-tip={fieldTip(kind, key, pressed, why)}
            onClick={() => p.onField(kind)}
          >
            <Icon d={icon} />
          </button>
        );
      })}
    </Group>
  );
}
