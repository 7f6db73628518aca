// Column widths from the texts of a table's cells, measured on a canvas: each column as wide as its
// widest text and the cells' padding, the widths an automatic table layout gives when the table has
// room for them. A fixed layout with these widths lays out the same columns without measuring every
// cell of every row (the weather table's 500 rows of 8 cells).

let context: CanvasRenderingContext2D | null | undefined;

function measurer(): CanvasRenderingContext2D | null {
  if (context === undefined) {
    try {
      context = document.createElement("canvas").getContext("2d");
    } catch {
      // No canvas (a test's document): the table keeps its automatic layout.
      context = null;
    }
  }
  return context;
}

// The font a canvas is told to use for an element's text, from its computed style.
export function fontOf(el: Element): string {
  const s = getComputedStyle(el);
  return `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
}

// columns: each column's texts, its heading among them; padding: a cell's left and right padding
// together, in CSS px. Null when nothing can measure text.
export function columnWidths(columns: readonly (readonly string[])[], font: string, padding: number): number[] | null {
  const g = measurer();
  if (!g) return null;
  g.font = font;
  // A column's texts repeat (the same speed, the same "270°"): each measured once.
  const known = new Map<string, number>();
  const width = (text: string): number => {
    let w = known.get(text);
    if (w === undefined) {
      w = text === "" ? 0 : g.measureText(text).width;
      known.set(text, w);
    }
    return w;
  };
  return columns.map((texts) => {
    let widest = 0;
    for (const t of texts) widest = Math.max(widest, width(t));
    return widest + padding;
  });
}
