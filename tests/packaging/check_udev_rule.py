#!/usr/bin/env python3
"""Checks the udev rule the package ships: every line parses as udev reads it (keys, operators,
quoted values), and the controller's hidraw node of both models goes to the user at the seat
(uaccess, which must run before the seat rules numbered 73) and to group plugdev."""
import os
import re
import sys

MATCH_KEYS = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "SUBSYSTEM", "SUBSYSTEMS", "DRIVER", "DRIVERS",
              "ATTR", "ATTRS", "ENV", "TAG", "TAGS", "TEST", "PROGRAM", "RESULT", "NAME", "SYMLINK"}
ASSIGN_KEYS = {"NAME", "SYMLINK", "OWNER", "GROUP", "MODE", "TAG", "ENV", "ATTR", "RUN", "LABEL", "GOTO",
               "IMPORT", "OPTIONS"}
PAIR = re.compile(r'\s*([A-Z]+)(\{[^}]+\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$)')


def parse(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        text = f.read().replace("\\\n", "")
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        pairs, at = [], 0
        while at < len(line):
            m = PAIR.match(line, at)
            if not m:
                raise SystemExit(f"{path}:{number}: cannot parse at column {at + 1}: {line[at:]!r}")
            key, attr, op, value = m.group(1), m.group(2), m.group(3), m.group(4)
            matching = op in ("==", "!=")
            if (matching and key not in MATCH_KEYS) or (not matching and key not in ASSIGN_KEYS):
                raise SystemExit(f"{path}:{number}: {key} cannot be used with {op}")
            pairs.append((key + (attr or ""), op, value))
            at = m.end()
        rules.append(pairs)
    return rules


def main():
    path = sys.argv[1]
    number = int(os.path.basename(path).split("-")[0])
    if number >= 73:
        raise SystemExit(f"{path}: uaccess is applied by 73-seat-late.rules; the rule must sort before it")
    rules = parse(path)
    for product in ("ZEP500", "ZEP600"):
        wanted = {("SUBSYSTEM", "==", "hidraw"), ("ATTRS{manufacturer}", "==", "Larkspur Electronica"),
                  ("ATTRS{product}", "==", product), ("TAG", "+=", "uaccess"), ("GROUP", "=", "plugdev"),
                  ("MODE", "=", "0660")}
        if not any(wanted <= set(rule) for rule in rules):
            raise SystemExit(f"{path}: no rule gives the {product} to the seat and plugdev")
    print(f"{path}: {len(rules)} rules parse; both controller models go to the seat and plugdev")


main()
