// One tooltip at a time over a container: 350 ms after a mouse or pen enters an element with a
// data-tip, 6 px below it, kept 6 px inside the window, following the element's tip text.
import { useEffect, useRef, useState, type RefObject } from "react";

export const tipDelay = 350;
const gap = 6;
const maxWidth = 340;

interface Shown {
  element: HTMLElement;
  text: string;
  left: number;
  top: number;
}

function tipped(target: EventTarget | null, root: HTMLElement): HTMLElement | null {
  let el = target instanceof Element ? target : null;
  while (el && el !== root.parentElement) {
    if (el instanceof HTMLElement && el.dataset.tip) return el;
    el = el.parentElement;
  }
  return null;
}

// A touch screen without hover never shows tooltips.
export const canHover = (): boolean => typeof window.matchMedia !== "function" || !window.matchMedia("(hover: none)").matches;

export function useTooltip(root: RefObject<HTMLElement | null>): Shown | null {
  const [shown, setShown] = useState<Shown | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const hovered = useRef<HTMLElement | null>(null);

  useEffect(() => {
    const container = root.current;
    if (!container) return;
    const clear = (): void => {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
    const hide = (): void => {
      clear();
      setShown(null);
    };
    const show = (element: HTMLElement): void => {
      if (!element.isConnected || !element.dataset.tip) return;
      const box = element.getBoundingClientRect();
      const width = Math.min(maxWidth, window.innerWidth - 2 * gap);
      const left = Math.max(gap, Math.min(box.left, window.innerWidth - gap - width));
      setShown({ element, text: element.dataset.tip, left, top: box.bottom + gap });
    };
    const over = (event: PointerEvent): void => {
      if ((event.pointerType !== "mouse" && event.pointerType !== "pen") || !canHover()) return;
      const element = tipped(event.target, container);
      if (element === hovered.current) return;
      hovered.current = element;
      hide();
      if (element) timer.current = setTimeout(() => show(element), tipDelay);
    };
    // Leaving the container, a press or a key forgets the hovered element.
    const forget = (): void => {
      hovered.current = null;
      hide();
    };
    container.addEventListener("pointerover", over);
    container.addEventListener("pointerleave", forget);
    container.addEventListener("pointerdown", forget, true);
    window.addEventListener("keydown", forget, true);
    return () => {
      hide();
      container.removeEventListener("pointerover", over);
      container.removeEventListener("pointerleave", forget);
      container.removeEventListener("pointerdown", forget, true);
      window.removeEventListener("keydown", forget, true);
    };
  }, [root]);

  // The shown tip follows its element's text, and goes with the element.
  useEffect(() => {
    if (!shown) return;
    const observer = new MutationObserver(() => {
      if (!shown.element.isConnected) setShown(null);
      else if (shown.element.dataset.tip !== shown.text) {
        const text = shown.element.dataset.tip;
        setShown(text ? { ...shown, text } : null);
      }
    });
    observer.observe(shown.element, { attributes: true, attributeFilter: ["data-tip"] });
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [shown]);

  return shown;
}

export function TooltipView({ shown }: { shown: Shown | null }) {
  if (!shown) return null;
  return (
    <div className="tooltip" role="tooltip" style={{ left: shown.left, top: shown.top, maxWidth }}>
      {shown.text}
    </div>
  );
}
