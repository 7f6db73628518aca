// The help: its sections beside a list that follows the reading and scrolls to a section when
// clicked; or, from a tab's help button, that tab's section alone.
import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { rich, translate } from "../i18n/messages";
import type { LabRecord } from "../lab/lab";
import type { Platform } from "../shell/types";
import { LabList } from "./lab/LabList";
import { Dialog } from "./Dialog";
import { keyRows, onMac, pointerRows, sectionRead, sectionsOf, shownIn, type Cap, type HelpSection } from "./help_tables";

const marks = {
  kbd: (content: string, i: number) => <kbd key={i}>{content}</kbd>,
  b: (content: string, i: number) => <b key={i}>{content}</b>,
};

function CapView({ cap }: { cap: Cap }) {
  return <kbd>{"named" in cap ? translate(`help.key.${cap.named}`) : cap.sign}</kbd>;
}

function KeysTable({ weatherMode, mac }: { weatherMode: boolean; mac: boolean }) {
  return (
    <table className="help-table">
      <thead>
        <tr>
          <th>{translate("help.keysHead")}</th>
          <th>{translate("help.keysText")}</th>
        </tr>
      </thead>
      <tbody>
        {shownIn(keyRows(mac), weatherMode).map((row) => (
          <tr key={row.text}>
            <td className="help-caps">
              {row.caps.map((group, i) => (
                <Fragment key={i}>
                  {i > 0 && " "}
                  {group.map((cap, j) => (
                    <CapView key={j} cap={cap} />
                  ))}
                </Fragment>
              ))}
            </td>
            <td>{translate(row.text)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function PointerTable({ weatherMode }: { weatherMode: boolean }) {
  return (
    <table className="help-table">
      <thead>
        <tr>
          <th>{translate("help.pointerHead")}</th>
          <th>{translate("help.pointerText")}</th>
        </tr>
      </thead>
      <tbody>
        {shownIn(pointerRows, weatherMode).map((row) => (
          <tr key={row.does}>
            <td className="help-gesture">{translate(row.gesture)}</td>
            <td>{rich(row.does, marks)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function SectionBody({ id, weatherMode, mac, lab }: { id: HelpSection; weatherMode: boolean; mac: boolean; lab?: LabRecord }) {
  const prose = sectionsOf(false, true).find((s) => s.id === id)?.prose ?? 0;
  return (
    <>
      {Array.from({ length: prose }, (_, i) => (
        <p key={`${id}.${i + 1}`}>{rich(`help.${id}.${i + 1}`, marks)}</p>
      ))}
      {id === "keys" && <KeysTable weatherMode={weatherMode} mac={mac} />}
      {id === "pointer" && <PointerTable weatherMode={weatherMode} />}
      {id === "lab" && lab?.plugins && <LabList plugins={lab.plugins} tools={lab.tools} mac={mac} />}
    </>
  );
}

export function HelpDialog(p: {
  weatherMode: boolean;
  platform: Platform | undefined;
  at?: HelpSection | null;
  only?: HelpSection | null;
  onFeedback: () => void;
  onSettings?: (() => void) | null;
  onClose: () => void;
  lab?: LabRecord;
}) {
  const mac = onMac(p.platform);
  const withLab = (p.lab?.plugins?.length ?? 0) > 0;
  const sections = useMemo(() => sectionsOf(p.weatherMode, withLab), [p.weatherMode, withLab]);
  const view = useRef<HTMLDivElement>(null);
  const refs = useRef<(HTMLElement | null)[]>([]);
  const [read, setRead] = useState(0);

  const spy = useCallback(() => {
    const box = view.current;
    if (!box) return;
    const top = box.getBoundingClientRect().top;
    const tops = refs.current.slice(0, sections.length).map((el) => (el ? el.getBoundingClientRect().top - top : Number.POSITIVE_INFINITY));
    const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
    setRead(sectionRead(tops, atEnd));
  }, [sections.length]);

  // Opening at a section: straight there, no smooth scroll.
  const at = p.at ?? null;
  useEffect(() => {
    const i = at ? sections.findIndex((s) => s.id === at) : -1;
    const box = view.current;
    const el = refs.current[i];
    if (box && el) box.scrollTop = el.offsetTop;
    spy();
  }, [at, sections, spy]);

  const go = (i: number): void => {
    const el = refs.current[i];
    view.current?.scrollTo({ top: el?.offsetTop ?? 0, behavior: "smooth" });
  };

  const actions = (
    <>
      <button type="button" onClick={p.onFeedback}>
        {translate("help.feedback")}
      </button>
      {p.onSettings && (
        <button type="button" onClick={p.onSettings}>
          {translate("help.settings")}
        </button>
      )}
    </>
  );

  if (p.only) {
    return (
      <Dialog name="help" title={translate(`help.section.${p.only}`)} onClose={p.onClose} actions={actions}>
        <section className="help-section" data-section={p.only}>
          <SectionBody id={p.only} weatherMode={p.weatherMode} mac={mac} lab={p.lab} />
        </section>
      </Dialog>
    );
  }

  return (
    <Dialog name="help" title={translate("help.title")} onClose={p.onClose} actions={actions} wide>
      <div className="help-layout">
        <nav className="help-list" aria-label={translate("help.sections")}>
          {sections.map((s, i) => (
            <button key={s.id} type="button" aria-current={i === read ? "true" : undefined} onClick={() => go(i)}>
              {translate(`help.section.${s.id}`)}
            </button>
          ))}
        </nav>
        <div className="help-text" ref={view} onScroll={spy}>
          {sections.map((s, i) => (
            <section
              key={s.id}
              className="help-section"
              data-section={s.id}
              ref={(el) => {
                refs.current[i] = el;
              }}
            >
              <h3>{translate(`help.section.${s.id}`)}</h3>
              <SectionBody id={s.id} weatherMode={p.weatherMode} mac={mac} lab={p.lab} />
            </section>
          ))}
        </div>
      </div>
    </Dialog>
  );
}
