// Work that must not hold up the page's first picture: it runs in a task after the next frame
// has been drawn (the frame callback runs before the paint, a task it posts after it). A hidden
// page draws no frames, so there the work runs in the next task. Returns the cancel.
export function afterNextPaint(work: () => void): () => void {
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (document.visibilityState === "hidden") {
    timer = setTimeout(work, 0);
  } else {
    frame = requestAnimationFrame(() => {
      frame = 0;
      timer = setTimeout(work, 0);
    });
  }
  return () => {
    if (frame) cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
}
