// The page's own app menu, shown in the shell on Windows and Linux.
import { useEffect, useRef, useState } from "react";
import { translate } from "../i18n/messages";

export type MenuEntry =
  | "settings"
  | "downloads"
  | "help"
  | "beer"
  | "exportRoutes"
  | "dataFolder"
  | "logFolder"
  | "feedback"
  | "reportProblem"
  | "copyLog"
  | "reload"
  | "checkUpdates"
  | "acknowledgements"
  | "about";

export const menuGroups: MenuEntry[][] = [
  ["settings", "downloads", "help", "beer"],
  ["exportRoutes", "dataFolder", "logFolder"],
  ["feedback", "reportProblem", "copyLog"],
  ["reload", "checkUpdates", "acknowledgements", "about"],
];

export function AppMenu({ onChoose }: { onChoose: (entry: MenuEntry) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent): void => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    const closeOnEscape = (event: KeyboardEvent): void => {
      if (event.key === "Escape") {
        event.stopPropagation();
        setOpen(false);
      }
    };
    document.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", closeOnEscape, true);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", closeOnEscape, true);
    };
  }, [open]);

  return (
    <div className="app-menu" ref={box}>
      <button type="button" aria-haspopup="menu" aria-expanded={open} aria-pressed={open} onClick={() => setOpen(!open)}>
        {translate("menu.button")}
      </button>
      {open && (
        <div className="app-menu-list panel" role="menu">
          {menuGroups.map((group, i) => (
            <div key={group.join(" ")} className="app-menu-group">
              {i > 0 && <hr />}
              {group.map((entry) => (
                <button
                  key={entry}
                  type="button"
                  role="menuitem"
                  onClick={() => {
                    setOpen(false);
                    onChoose(entry);
                  }}
                >
                  {translate(`appMenu.${entry}`)}
                </button>
              ))}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
