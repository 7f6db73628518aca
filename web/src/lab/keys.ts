// The single keys a lab tool may take: one letter or digit that the page does not answer itself and
// that no other tool holds.

// The page's own keys (its letters, the panel tabs' digits, help, play and zoom).
export const pageOwnKeys: ReadonlySet<string> = new Set([..."abcdefghijklmnoprstvx", "1", "2", "3", "4", "?", " ", "+", "=", "-"]);

export interface Shortcut {
  key: string | null;
  warning: string | null;
}

// The shortcut of a tool asking for `key`; `holder` names the tool (other than this one) that
// already has a shortcut, if any.
export function shortcutFor(key: unknown, plugin: string, id: string, holder: (shortcut: string) => string | null): Shortcut {
  if (typeof key !== "string" || [...key].length !== 1) return { key: null, warning: null };
  const k = key.toLowerCase();
  if (!/^[a-z0-9]$/.test(k) || pageOwnKeys.has(k)) {
    return { key: null, warning: `lab plugin ${plugin}: the key ${k} is the page's, ${id} has none` };
  }
  if (holder(k) !== null) return { key: null, warning: `lab plugin ${plugin}: the key ${k} is taken, ${id} has none` };
  return { key: k, warning: null };
}
