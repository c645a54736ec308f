#!/usr/bin/env python3
"""Fails when an #include points against the project's layering.

The order, lowest first (a folder may include its own files and anything below it):
  app/domain  <  app/data  <  app/ui areas  <  app/app_entry.cpp
  app/ui areas: shell < media < cards < (study, editor, library, ai, assets) < introduction < home < bootstrap
  (introduction uses study; home places library, ai, editor, study and introduction; assets is the
  art the screens draw and only uses shell)
The folders of app/data include each other one way only: no cycle among them.
The host (host/) and the application (app/) never include each other; both may include engine/,
channels/ and base/. No screen (app/ui/) includes engine/ or channels/: screens talk to ports in
app/data/ports, which speak the channels.
  python3 scripts/check_layers.py        prints each upward include and exits 1 if there is one
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# Rank of each app/ui area; an area may include areas of a lower rank, and areas of equal rank
# may not include each other.
UI_RANK = {
    "shell": 0, "media": 1, "cards": 2,
    "study": 3, "editor": 3, "library": 3, "ai": 3, "assets": 1,
    "introduction": 4, "home": 5, "bootstrap": 6,
}
# Folders outside app/ and host/ that both may include; their own rank is below either piece.
SHARED = ("engine", "channels", "base")


def layer(path):
    """Returns (piece, rank, area) for a source path relative to the root, or None if outside."""
    parts = path.split("/")
    top = parts[0]
    if top in SHARED:
        return (top, 0, top)
    if top == "host":
        return ("host", 1, "host")
    if top != "app" or len(parts) < 2:
        return None
    if parts[1] == "domain":
        return ("app", 1, "domain")
    if parts[1] == "data":
        return ("app", 2, "data")
    if parts[1] == "ui" and len(parts) > 3:
        area = parts[2]
        return ("app", 10 + UI_RANK[area], "ui/" + area)
    return ("app", 100, "entry")


def resolve(source, target):
    """The included file relative to the root, looked up as the build's include folders do."""
    piece = source.split("/")[0]
    for base in (os.path.dirname(source), piece, "", "engine"):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None


def violation(source, target):
    src, dst = layer(source), layer(target)
    if src is None or dst is None or src[2] == dst[2]:
        return None
    if src[0] in ("app", "host") and dst[0] in ("app", "host") and src[0] != dst[0]:
        return "host and application never include each other"
    if src[2].startswith("ui/") and dst[0] in ("engine", "channels"):
        return "a screen talks to a port in app/data/ports, not to the channels"
    if dst[0] in SHARED:
        return None
    if src[0] in SHARED:
        return "shared code includes neither piece"
    if dst[1] > src[1]:
        return "includes a layer above it"
    if dst[1] == src[1]:
        return "areas of the same level do not include each other"
    return None


def data_area(path):
    parts = path.split("/")
    if parts[:2] != ["app", "data"]:
        return None
    return parts[2] if len(parts) > 3 else "."


def data_cycles(edges):
    """Each cycle among app/data's folders, as a list of folders from one back to itself."""
    cycles, state = [], {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                cycles.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    return cycles


def main():
    found = []
    edges, witness = {}, {}
    for top in ("app", "host", "engine", "channels", "base"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                source = os.path.relpath(os.path.join(folder, name), ROOT)
                with open(os.path.join(ROOT, source), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(source, match.group(1))
                        why = target and violation(source, target)
                        if why:
                            found.append(f"{source}:{number}: includes {target}: {why}")
                        a, b = data_area(source), target and data_area(target)
                        if a and b and a != b:
                            edges.setdefault(a, set()).add(b)
                            witness.setdefault((a, b), f"{source}:{number}")
    for cycle in data_cycles(edges):
        steps = ", ".join(f"{a} -> {b} ({witness[(a, b)]})" for a, b in zip(cycle, cycle[1:]))
        found.append(f"app/data folders include each other: {steps}")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
