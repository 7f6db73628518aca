import type { Plugin } from "vite";
export function pageTree(): Plugin;
export function librariesPage(): string;
export const debianLibraries: [string, string][];
