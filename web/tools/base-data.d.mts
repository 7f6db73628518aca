type Points = {
  type: "FeatureCollection";
  features: {
    type: "Feature";
    geometry: { type: "Point"; coordinates: [number, number] };
    properties: { name: string; rank: number; pop?: number; cap?: number; km2?: number };
  }[];
};
export const countryRankKm2: number[];
export function countryRank(km2: number): number;
export function cityRank(pop: number): number;
export const cityCount: number;
export function landDetail(topology: unknown): unknown;
export function countryLabels(topology: unknown): Points;
export function cityPoints(cities: unknown[], count?: number): Points;
