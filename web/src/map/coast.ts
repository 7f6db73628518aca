// The coast tile archives: each is probed by reading its header; a present one is served to the map
// through the pmtiles:// scheme.
import { PMTiles, Protocol } from "pmtiles";

export type CoastKey = "osm" | "gshhg";
export const coastArchives: { key: CoastKey; path: string; maxzoom: number }[] = [
  { key: "osm", path: "/tiles/coast.pmtiles", maxzoom: 12 },
  { key: "gshhg", path: "/tiles/coast-gshhg.pmtiles", maxzoom: 10 },
];

export interface CoastProbe {
  present: Record<CoastKey, PMTiles | null>;
}

// An archive whose header does not read (absent, relayed to a host that fails, not an archive)
// counts as absent.
export async function probeArchives(origin: string): Promise<CoastProbe> {
  const present: Record<CoastKey, PMTiles | null> = { osm: null, gshhg: null };
  await Promise.all(
    coastArchives.map(async (a) => {
      const archive = new PMTiles(origin + a.path);
      try {
        await archive.getHeader();
        present[a.key] = archive;
      } catch {
        // absent
      }
    }),
  );
  return { present };
}

// The archive shown: the stored choice when present, else the first present.
export function shownArchive(present: Record<CoastKey, unknown>, stored: CoastKey | null): CoastKey | null {
  if (stored && present[stored]) return stored;
  return coastArchives.find((a) => present[a.key])?.key ?? null;
}

export function archiveAddress(origin: string, key: CoastKey): string {
  const path = key === "osm" ? "/tiles/coast.pmtiles" : "/tiles/coast-gshhg.pmtiles";
  return `pmtiles://${origin}${path}`;
}

// The scheme, registered once with the map library, serving every present archive.
export function coastProtocol(probe: CoastProbe): Protocol {
  const protocol = new Protocol({ metadata: true });
  for (const archive of Object.values(probe.present)) if (archive) protocol.add(archive);
  return protocol;
}
