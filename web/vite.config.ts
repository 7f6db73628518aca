import react from "@vitejs/plugin-react";
import { pageTree } from "./tools/page-tree.mjs";
import { defineConfig } from "vitest/config";

// The page tree goes to dist/: index.html, one module and one style sheet under assets/ (the
// language modules beside them, loaded on demand); the page tree plugin adds vendor/ and licences/.
export default defineConfig({
  plugins: [react(), pageTree()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    target: "es2022",
    cssCodeSplit: false,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    setupFiles: ["tests/setup.ts"],
    // The limit only ends a test that hangs: on two shared cores the heavier suites (the land's
    // meshes, the particle plans) take several times their quiet time.
    testTimeout: 30_000,
  },
});
