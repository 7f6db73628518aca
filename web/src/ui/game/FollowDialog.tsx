// "Follow the game": what is missing for the page to follow the player's game, checked again every
// few seconds while it is open.
import { translate } from "../../i18n/messages";
import { extensionCheck, gameCheck, markSign, type Check } from "../../game/checks";
import type { GameLink } from "../../game/link";
import type { Zone } from "../../units/formats";
import { Dialog } from "../Dialog";

function Row({ name, check }: { name: string; check: Check }) {
  return (
    <li className={`link-check ${check.mark}`} data-check={name}>
      <span className="link-mark" aria-hidden="true">
        {markSign[check.mark]}
      </span>
      <strong>{translate(`game.dialog.${name}`)}</strong>
      <span className="link-text">{check.text}</span>
    </li>
  );
}

export function FollowDialog(p: {
  link: GameLink;
  zone: Zone;
  onFollow: () => void;
  onInstall: () => void;
  onHelp: () => void;
  onClose: () => void;
}) {
  const extension = extensionCheck(p.link);
  const missing = extension.mark === "bad";
  const actions = (
    <>
      <button type="button" onClick={missing ? p.onInstall : p.onHelp}>
        {translate(missing ? "game.dialog.install" : "game.dialog.help")}
      </button>
      {p.link.boat ? (
        <button type="button" className="primary" onClick={p.onFollow}>
          {translate("game.dialog.follow")}
        </button>
      ) : (
        <button type="button" className="primary" onClick={p.onClose}>
          {translate("game.dialog.close")}
        </button>
      )}
    </>
  );
  return (
    <Dialog name="follow" title={translate("game.dialog.title")} onClose={p.onClose} actions={actions}>
      <ul className="link-checks">
        <Row name="extension" check={extension} />
        <Row name="game" check={gameCheck(p.link, p.zone)} />
      </ul>
    </Dialog>
  );
}
