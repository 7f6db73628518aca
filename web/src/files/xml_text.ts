// Text and attribute values inside the XML files; each character is escaped once.
const entities: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

export const escapeXml = (text: string): string => text.replace(/[&<>"]/g, (c) => entities[c]);

export const xmlDeclaration = '<?xml version="1.0" encoding="UTF-8"?>';
