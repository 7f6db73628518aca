// The lab's mark: a small flask beside what a plugin adds.
export function Flask() {
  return (
    <svg className="flask" viewBox="0 0 16 16" width="10" height="10" aria-hidden="true">
      <path
        d="M6 2h4M7 2v4L3 13h10L9 6V2M5 10h6"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.5"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
