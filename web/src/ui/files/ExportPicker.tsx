// The route tab's export picker: "every step as…" and the five formats. Picking one writes every
// point of the open route, whatever the table shows, and saves it through the shell or as a
// download; the select goes back to its first line, and a failure stays beside it until the next pick.
import { useEffect, useState } from "react";
import { errorText } from "../../api/http";
import { exportRoute } from "../../files/export_routes";
import { formatLabel, formatTitle, type RouteFormat, routeFormats } from "../../files/formats";
import type { RouteToWrite } from "../../files/route";
import { translate } from "../../i18n/messages";
import type { Platform } from "../../shell/types";

const isFormat = (value: string): value is RouteFormat => (routeFormats as readonly string[]).includes(value);

export function ExportPicker(p: { route: RouteToWrite; platform: Platform | null | undefined }) {
  // A save waits on the shell's dialog: no second one is asked meanwhile.
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const answer = p.route.answer;
  // Another route starts without the last one's failure.
  useEffect(() => {
    if (answer) setError(null);
  }, [answer]);
  const pick = (value: string): void => {
    if (!isFormat(value)) return;
    setError(null);
    setSaving(true);
    exportRoute(value, p.route, p.platform)
      .catch((e: unknown) => setError(translate("files.routeNotExported", { message: errorText(e) })))
      .finally(() => setSaving(false));
  };
  return (
    <div className="route-export">
      <label>
        {translate("files.export")}
        <select
          value=""
          disabled={saving}
          title={translate("files.everyStepTip", { n: answer.points.length })}
          onChange={(e) => pick(e.currentTarget.value)}
        >
          <option value="">{translate("files.everyStep")}</option>
          {routeFormats.map((f) => (
            <option key={f} value={f} title={formatTitle(f)}>
              {formatLabel(f)}
            </option>
          ))}
        </select>
      </label>
      {error && (
        <div className="route-export-error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
