// Text fields of the router: a field that commits on Enter or blur, reverts on Escape, and is
// marked bad with its message when the text does not read.
import { useEffect, useState, type KeyboardEvent } from "react";

export function CommitField(p: {
  label: string;
  shown: string;
  bad: string;
  read: (text: string) => { ok: true; commit: () => void } | { ok: false };
  onKey?: (event: KeyboardEvent<HTMLInputElement>) => boolean;
  disabled?: boolean;
  title?: string;
}) {
  const [text, setText] = useState(p.shown);
  const [editing, setEditing] = useState(false);
  const [bad, setBad] = useState(false);
  useEffect(() => {
    if (!editing) setText(p.shown);
  }, [p.shown, editing]);
  const commit = (): void => {
    setEditing(false);
    if (text === p.shown) {
      setBad(false);
      return;
    }
    const r = p.read(text);
    if (!r.ok) {
      setBad(true);
      return;
    }
    setBad(false);
    r.commit();
  };
  return (
    <>
      <input
        type="text"
        aria-label={p.label}
        aria-invalid={bad}
        className={`field${bad ? " bad" : ""}`}
        value={text}
        disabled={p.disabled}
        title={bad ? p.bad : p.title}
        onFocus={() => setEditing(true)}
        onChange={(e) => {
          setEditing(true);
          setText(e.currentTarget.value);
        }}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            commit();
            e.currentTarget.blur();
          } else if (e.key === "Escape") {
            setText(p.shown);
            setBad(false);
            setEditing(false);
            e.currentTarget.blur();
          } else if (p.onKey?.(e)) {
            e.preventDefault();
            setEditing(false);
            setBad(false);
          }
        }}
      />
      {bad && <span className="field-problem">{p.bad}</span>}
    </>
  );
}
