// The toolbar's group of the lab plugins' tools. A tool's icon is its plugin's own markup, inserted
// as it is: plugins are the user's own code and run with the page's rights anyway.
import { translate } from "../../i18n/messages";
import type { LabTool } from "../../lab/lab";
import { Group } from "../Toolbar";
import { Flask } from "./Flask";

export function toolTip(tool: LabTool): string {
  const values = { title: tool.title, plugin: tool.plugin, key: tool.shortcut ?? "" };
  return translate(tool.shortcut ? "lab.toolTipKey" : "lab.toolTip", values);
}

export function LabTools({ tools }: { tools: LabTool[] }) {
  if (tools.length === 0) return null;
  return (
    <Group name="tb-lab" label={translate("lab.group")}>
      {tools.map((tool) => (
        <button
          key={tool.key}
          type="button"
          className="icon lab-tool"
          data-tool={tool.key}
          aria-label={tool.title}
          data-tip={toolTip(tool)}
          onClick={tool.click}
        >
          <span className="lab-icon" dangerouslySetInnerHTML={{ __html: tool.icon }} />
          <Flask />
        </button>
      ))}
    </Group>
  );
}
