// The boats endpoints' answers as the polar and speeds tabs read them.

export interface PolarSail {
  id: number;
  key: string;
  short?: string;
  label: string;
  speeds: number[];
  keep: [number, number][];
  bad: [number, number][];
}

export interface PolarAnswer {
  id: string;
  name: string;
  legacy: boolean;
  tws: number;
  optionsCode: string;
  maxSpeed: number | null;
  top: { speed: number; twa: number };
  bestVmg: { upwind: { twa: number; vmg: number }; downwind: { twa: number; vmg: number } };
  foil: { active: boolean; ratio: number; factor: number[] } | null;
  envelope: { sails: number[]; speeds: number[]; clamped: boolean[] };
  sails: PolarSail[];
  autoSailChangeTolerance: number;
  badSailTolerance: number;
}

export interface TableAnswer {
  name: string;
  twa: number[];
  tws: number[];
  speed: number[][];
  sail: number[][];
  max: number;
}
