#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The map in README.md ("How the code is laid out") matches the code:
#   - every folder under src/ has a row in the table, and every src/ row is a folder;
#   - the dependency line names every folder once;
#   - no #include in src/ points up or sideways along that line.
# The line reads like "`app`, `cli` → `window` → … → `text`": folders to the
# left may include folders to their right, never the other way, and folders
# between the same arrows do not include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

exec python3 - <<'PY'
import pathlib, re, sys

readme = pathlib.Path("README.md").read_text(encoding="utf-8")
section = readme.split("## How the code is laid out", 1)
if len(section) != 2:
    sys.exit("check-layout: README.md has no 'How the code is laid out' section")
section = section[1].split("\n## ", 1)[0]

line = re.search(r"^Dependencies point one way: (.*)$", section, re.M)
if not line:
    sys.exit("check-layout: the layout section has no 'Dependencies point one way:' line")
layers = [re.findall(r"`([a-z_]+)`", part) for part in line.group(1).split("→")]
rank = {}
for depth, layer in enumerate(layers):
    for room in layer:
        if room in rank:
            sys.exit(f"check-layout: the dependency line names `{room}` twice")
        rank[room] = depth

src = pathlib.Path("src")
rooms = sorted(p.name for p in src.iterdir()
               if p.is_dir() and any(f.suffix in (".h", ".cpp") for f in p.rglob("*")))
rows = set(re.findall(r"^\| `src/([a-z_]+)/` \|", section, re.M))

faults = []
for room in rooms:
    if room not in rows:
        faults.append(f"src/{room}/ has no row in the layout table")
    if room not in rank:
        faults.append(f"the dependency line does not name `{room}`")
for room in sorted(rows - set(rooms)):
    faults.append(f"the layout table has a row for src/{room}/, which holds no code")
for room in sorted(set(rank) - set(rooms)):
    faults.append(f"the dependency line names `{room}`, which is no folder of src/")

include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
        continue
    room = path.relative_to(src).parts[0]
    if room not in rank:
        continue
    for target in include.findall(path.read_text(encoding="utf-8")):
        if target == room or target not in rank:
            continue  # its own folder, or a generated header such as kestrane/version.h
        if rank[target] <= rank[room]:
            way = "up" if rank[target] < rank[room] else "sideways"
            faults.append(f"{path} includes {target}/, {way} the dependency line")

for fault in faults:
    print(f"check-layout: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
PY
