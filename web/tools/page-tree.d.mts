import type { Plugin } from "vite";
export interface PackageLicence {
  name: string;
  version: string;
  licence: string;
  homepage: string;
  text: string;
}
export function pageTree(): Plugin;
export function librariesPage(): string;
export function bundledPackages(file: string): string[];
export function carriedPackages(files: string[]): PackageLicence[];
export function repositoryPage(repo: string | undefined): string;
export const debianLibraries: [string, string][];
