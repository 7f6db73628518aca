export interface Comparison {
  missing: string[];
  extra: string[];
  placeholdersDiffer: string[];
  tagsDiffer: string[];
}
export function placeholders(text: string): string[];
export function tags(text: string): string[];
export function compareDictionary(english: Record<string, string>, other: Record<string, string>): Comparison;
