#!/usr/bin/python3
"""Fails when an operator text of the code or the forms has no Dutch entry in locale/nl/default.po."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
# The text is the first argument: one or more adjacent literals, joined as the compiler does.
CALL = re.compile(r'\b(?:Tr|TrFormat|TrNoop|tr|QT_TR_NOOP)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
UI_STRING = re.compile(r'<string(?![^>]*notr="true")[^>]*>([^<]+)</string>')


def unescape_c(text):
    return bytes(text, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def unescape_xml(text):
    for a, b in (("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&apos;", "'"), ("&amp;", "&")):
        text = text.replace(a, b)
    return text


def po_entries(path):
    entries, msgid, msgstr, field = {}, None, None, None
    def flush():
        if msgid is not None:
            entries[msgid] = msgstr
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line.startswith("msgid "):
            flush()
            msgid, msgstr, field = unescape_c(line[7:-1]), "", "id"
        elif line.startswith("msgstr "):
            msgstr, field = unescape_c(line[8:-1]), "str"
        elif line.startswith('"') and field:
            if field == "id":
                msgid += unescape_c(line[1:-1])
            else:
                msgstr += unescape_c(line[1:-1])
    flush()
    return entries


texts = {}
for path in sorted((root / "src").rglob("*")):
    if path.suffix in (".cpp", ".h"):
        for m in CALL.finditer(path.read_text(encoding="utf-8")):
            text = "".join(LITERAL.findall(m.group(1)))
            texts.setdefault(unescape_c(text), f"{path.relative_to(root)}")
    elif path.suffix == ".ui":
        for m in UI_STRING.finditer(path.read_text(encoding="utf-8")):
            texts.setdefault(unescape_xml(m.group(1)), f"{path.relative_to(root)}")

po = po_entries(root / "locale" / "nl" / "default.po")
missing = sorted((t, where) for t, where in texts.items() if t.strip() and not po.get(t))
for text, where in missing:
    print(f"no Dutch text for {text!r} ({where})")
print(f"{len(texts)} operator texts checked, {len(missing)} without a Dutch entry")
sys.exit(1 if missing else 0)
