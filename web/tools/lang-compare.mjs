// Compares a language's dictionary with the English one: the keys it lacks, the keys English does
// not have, and the keys whose placeholders or tags differ from the English text's.

const placeholderPattern = /\{([A-Za-z0-9_]+)\}/g;
const tagPattern = /<\/?[A-Za-z][A-Za-z0-9]*\s*\/?>/g;

export function placeholders(text) {
  return [...new Set([...text.matchAll(placeholderPattern)].map((m) => m[1]))].sort();
}

// Tags as a sorted list, so a tag used twice must be there twice.
export function tags(text) {
  return [...text.matchAll(tagPattern)].map((m) => m[0].replace(/\s+/g, "")).sort();
}

const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

export function compareDictionary(english, other) {
  const missing = [];
  const placeholdersDiffer = [];
  const tagsDiffer = [];
  for (const [key, text] of Object.entries(english)) {
    if (!Object.hasOwn(other, key)) {
      missing.push(key);
      continue;
    }
    if (!same(placeholders(text), placeholders(other[key]))) placeholdersDiffer.push(key);
    if (!same(tags(text), tags(other[key]))) tagsDiffer.push(key);
  }
  const extra = Object.keys(other).filter((key) => !Object.hasOwn(english, key));
  return { missing, extra, placeholdersDiffer, tagsDiffer };
}
