// Writes an element's text outside React, into its own text node when it has one: React finds
// that node in place at its next render of the element and writes over it only when its own value
// changed.
export function writeText(el: Element, text: string): void {
  const node = el.firstChild;
  if (node !== null && node === el.lastChild && node.nodeType === Node.TEXT_NODE) {
    if (node.nodeValue !== text) node.nodeValue = text;
  } else el.textContent = text;
}
