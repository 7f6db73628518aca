// The acknowledgements: the data the app shows and routes on, the page's libraries with their
// licences (the list the build writes), and the app's own libraries (a page the build writes).
import { useEffect, useState } from "react";
import { getJson } from "../api/http";
import { translate } from "../i18n/messages";
import { openAddress } from "../shell/shell";
import type { Platform } from "../shell/types";
import { Dialog } from "./Dialog";

// Names are the sources' own; a text given as a dictionary key starts with "ack.".
interface DataCredit {
  name: string;
  licence: string;
  credit: string;
  link?: string;
}

export const dataCredits: DataCredit[] = [
  { name: "NOAA GFS, AIGFS", licence: "ack.publicDomain", credit: "NOAA", link: "https://www.nco.ncep.noaa.gov/pmb/products/gfs/" },
  {
    name: "ECMWF IFS, AIFS",
    licence: "CC BY 4.0",
    credit: "Source: ECMWF open data, CC BY 4.0",
    link: "https://www.ecmwf.int/en/forecasts/datasets/open-data",
  },
  { name: "DWD ICON-EU", licence: "CC BY 4.0", credit: "Deutscher Wetterdienst", link: "https://opendata.dwd.de/" },
  {
    name: "ECCC GDPS",
    licence: "ack.eccc",
    credit: "Environment and Climate Change Canada",
    link: "https://eccc-msc.github.io/open-data/licence/readme_en/",
  },
  { name: "GSHHG", licence: "LGPL-3.0", credit: "ack.gshhg", link: "https://www.soest.hawaii.edu/pwessel/gshhg/" },
  { name: "OpenStreetMap", licence: "ODbL", credit: "© OpenStreetMap contributors", link: "https://www.openstreetmap.org/copyright" },
  { name: "Natural Earth", licence: "ack.publicDomain", credit: "Natural Earth", link: "https://www.naturalearthdata.com/" },
  { name: "Noto Sans", licence: "SIL OFL 1.1", credit: "ack.noto" },
  { name: "ack.polars", licence: "ack.game", credit: "ack.asPublished" },
];

const text = (t: string): string => (t.startsWith("ack.") ? translate(t) : t);

export interface PackageEntry {
  name: string;
  version: string;
  licence: string;
  homepage: string;
  text: string;
}

// The list as the build writes it; anything else is no list.
export function packagesOf(file: unknown): PackageEntry[] | null {
  if (typeof file !== "object" || file === null) return null;
  const list = (file as { packages?: unknown }).packages;
  if (!Array.isArray(list)) return null;
  return list.filter((p): p is PackageEntry => typeof p === "object" && p !== null && typeof (p as PackageEntry).name === "string");
}

export function AcknowledgementsDialog({ platform, onClose }: { platform: Platform | undefined; onClose: () => void }) {
  const [packages, setPackages] = useState<PackageEntry[] | null | "asking">("asking");
  useEffect(() => {
    const abort = new AbortController();
    getJson<unknown>("/licences/packages.json", abort.signal)
      .then((f) => setPackages(packagesOf(f)))
      .catch(() => {
        if (!abort.signal.aborted) setPackages(null);
      });
    return () => abort.abort();
  }, []);

  return (
    <Dialog name="acknowledgements" title={translate("ack.title")} onClose={onClose} wide>
      <h3>{translate("ack.data")}</h3>
      <table className="ack-table">
        <thead>
          <tr>
            <th>{translate("ack.name")}</th>
            <th>{translate("ack.licence")}</th>
            <th>{translate("ack.credit")}</th>
          </tr>
        </thead>
        <tbody>
          {dataCredits.map((row) => (
            <tr key={row.name}>
              <td>{text(row.name)}</td>
              <td>{text(row.licence)}</td>
              <td>
                {row.link ? (
                  <a
                    href={row.link}
                    onClick={(e) => {
                      e.preventDefault();
                      openAddress(row.link as string, platform);
                    }}
                  >
                    {text(row.credit)}
                  </a>
                ) : (
                  text(row.credit)
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <h3>{translate("ack.packages")}</h3>
      {packages === null && <p className="muted">{translate("ack.noList")}</p>}
      {Array.isArray(packages) && (
        <div className="ack-packages">
          {packages.map((pkg) => (
            <details key={`${pkg.name}@${pkg.version}`}>
              <summary>
                <b>{pkg.name}</b> {pkg.version} · {pkg.licence}
              </summary>
              <pre className="ack-licence">{pkg.text !== "" ? pkg.text : translate("ack.noText", { licence: pkg.licence })}</pre>
            </details>
          ))}
        </div>
      )}
      <h3>{translate("ack.libraries")}</h3>
      <iframe className="ack-frame" title={translate("ack.librariesFrame")} src="/licences/libraries.html" />
    </Dialog>
  );
}
