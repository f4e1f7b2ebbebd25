#!/usr/bin/env python3
"""Check that no #include climbs a layer, and that the layer table agrees with the build.

The allowed graph comes from the build files themselves: every CMakeLists.txt
(outside build*/, tests/, bench/ and fuzz/) is read for add_library,
add_executable, target_sources and target_link_libraries. Each source or header
belongs to the target that lists it; an unlisted file belongs to a target of
the nearest folder above it that defines targets (a header to the one with a
source of the same name beside it, else the first library with sources in the
header's folder, else that CMakeLists.txt's first library). A quoted include
must name a file of the including file's own target or of a project target in
its transitive link closure; linking an INTERFACE library without sources also
allows the headers of that library's folder. Links that form a cycle are
reported too.

The layer table of docs/architecture.md (between its "layer table" markers)
has one row per target of those build files: the target, its folder, what it
holds, and in the last cell, in backquotes, exactly the names its
target_link_libraries lines give (project targets, imported targets such as
Qt6::Widgets, variables such as ${CMAKE_DL_LIBS}). A target without a row, a
row without a target, another folder, an empty "holds" cell, or a link the
table names and the build does not have (or the other way round) is a
violation. --write brings the folders and links of the table in line with the
build, drops the rows of targets that are gone and adds a row for each new
target, whose "holds" cell is then left to be written by hand.
Exit 1 on any violation.

    python3 tools/check_layers.py [--root DIR] [--write]
"""
import argparse
import os
import re
import sys

SKIP_TOP = ("tests", "bench", "fuzz")
CODE = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
HEADER = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
LIB_KINDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "UNKNOWN"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
TABLE_FILE = "docs/architecture.md"
TABLE_START = "<!-- layer table:"
TABLE_END = "<!-- end of layer table -->"
TABLE_HEADER = ["| target | folder | holds | links |", "|---|---|---|---|"]


def skipped(rel):
    """Whether a path relative to the root lies in a folder the check leaves out."""
    top = rel.split("/")[0]
    return top.startswith((".", "build")) or top in SKIP_TOP


def walk(root):
    """Yield (folder relative to root, file names) outside skipped folders and build trees."""
    for folder, dirs, files in os.walk(root):
        rel = "" if folder == root else os.path.relpath(folder, root)
        if "CMakeCache.txt" in files:
            dirs[:] = []
            continue
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (rel == "" and skipped(d)))
        yield rel, files


def commands(root, rel, path):
    """Yield (name, arguments, file, line) for each command of a CMake file and the .cmake files it includes."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = re.sub(r"#\[(=*)\[.*?\]\1\]", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'#[^\n]*|("(?:[^"\\]|\\.)*")', lambda m: m.group(1) or "", text)
    end = 0
    for m in re.finditer(r"\b(\w+)\s*\(", text):
        if m.start() < end:
            continue
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        end = i
        args = [a.strip('"') for a in re.findall(r'"(?:[^"\\]|\\.)*"|[^\s()]+', text[m.end():i - 1])]
        name, where = m.group(1).lower(), text.count("\n", 0, m.start()) + 1
        other = os.path.normpath(os.path.join(rel, args[0])) if name == "include" and args else ""
        if other.endswith(".cmake") and os.path.isfile(os.path.join(root, other)):
            yield from commands(root, rel, other)
        else:
            yield name, args, path, where


def read_build(root):
    targets = {}  # name -> {"dir", "kind", "sources", "links": {dep: (file, line)}, "order"}
    aliases, pending = {}, []
    for rel, files in walk(root):
        if "CMakeLists.txt" not in files:
            continue
        subst = {"CMAKE_CURRENT_SOURCE_DIR": os.path.join(root, rel), "CMAKE_CURRENT_LIST_DIR": os.path.join(root, rel),
                 "CMAKE_SOURCE_DIR": root, "PROJECT_SOURCE_DIR": root}

        def source(arg):
            arg = re.sub(r"\$\{(\w+)\}", lambda m: subst.get(m.group(1), "\0"), arg)
            path = os.path.normpath(os.path.join(root, rel, arg))
            return os.path.relpath(path, root) if "\0" not in arg and os.path.isfile(path) else None

        for name, args, cml, line in commands(root, rel, f"{rel}/CMakeLists.txt" if rel else "CMakeLists.txt"):
            if name in ("add_library", "add_executable") and args and "${" not in args[0]:
                if "IMPORTED" in args:
                    continue
                if "ALIAS" in args:
                    aliases[args[0]] = args[-1]
                    continue
                kind = next((a for a in args[1:] if a in LIB_KINDS), "STATIC") if name == "add_library" else "EXE"
                targets[args[0]] = {"dir": rel, "kind": kind, "sources": [s for s in map(source, args[1:]) if s],
                                    "links": {}, "named": [], "order": len(targets)}
            elif name == "target_sources" and args:
                pending.append(("src", args[0], [s for s in map(source, args[1:]) if s], cml, line))
            elif name == "target_link_libraries" and args:
                deps = []
                for a in args[1:]:
                    m = re.fullmatch(r"\$<(?:[A-Z_]+:)*([\w.+:-]+)>", a)
                    deps.append(m.group(1) if m else a)
                pending.append(("link", args[0], deps, cml, line))
    for what, name, items, cml, line in pending:
        t = targets.get(aliases.get(name, name), {"sources": [], "links": {}, "named": []})
        if what == "src":
            t["sources"] += items
        for dep in items if what == "link" else ():
            if dep in LINK_KEYWORDS:
                continue
            t["links"].setdefault(aliases.get(dep, dep), (cml, line))
            if dep not in t["named"]:
                t["named"].append(dep)
    for t in targets.values():
        t["links"] = {d: where for d, where in t["links"].items() if d in targets}
    return targets


def owners(root, targets):
    """Map every project source and header (by relative path) to its target."""
    owner = {}
    for name, t in sorted(targets.items(), key=lambda kv: (kv[1]["dir"].count("/") + bool(kv[1]["dir"]), kv[1]["order"])):
        for s in t["sources"]:
            owner[s] = name
    by_dir = {}
    for name, t in sorted(targets.items(), key=lambda kv: kv[1]["order"]):
        by_dir.setdefault(t["dir"], []).append(name)
    for rel, files in walk(root):
        home = rel
        while home not in by_dir and home:
            home = os.path.dirname(home)
        if home not in by_dir:
            continue
        for f in sorted(files):
            path = f"{rel}/{f}" if rel else f
            if not f.endswith(CODE) or path in owner:
                continue
            stem, libs = os.path.splitext(path)[0], [n for n in by_dir[home] if targets[n]["kind"] != "EXE"]
            beside = [n for n in sorted(targets, key=lambda n: targets[n]["order"])
                      if any(os.path.dirname(s) == rel for s in targets[n]["sources"])]
            owner[path] = (next((n for n in beside if any(os.path.splitext(s)[0] == stem for s in targets[n]["sources"])), None)
                           or next((n for n in beside if targets[n]["kind"] != "EXE"), None)
                           or (libs or by_dir[home])[0])
    return owner


def reachable(targets, start):
    """The targets start links, directly or not, each mapped to the one it is reached through."""
    prev, queue = {}, [start]
    for t in queue:
        for d in targets[t]["links"]:
            if d not in prev:
                prev[d] = t
                queue.append(d)
    return prev


def folder_cell(t):
    return f"`{t['dir']}/`" if t["dir"] else "`./`"


def links_cell(t):
    return ", ".join(f"`{n}`" for n in t["named"]) or "nothing"


def cells(line):
    """The cells of a table row, without the outer bars."""
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_table(root):
    """(lines of the file, index of the first row, index after the last row, rows).

    Each row is (line index, target, folder, holds, links named in it). None
    when the file or its markers are missing.
    """
    path = os.path.join(root, TABLE_FILE)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next((i for i, l in enumerate(lines) if l.startswith(TABLE_START)), None)
    end = next((i for i, l in enumerate(lines) if l.startswith(TABLE_END)), None)
    if start is None or end is None or end < start:
        return None
    first = start + 1
    while first < end and not lines[first].startswith("|"):
        first += 1
    first += 2  # the header and its rule
    rows = []
    for i in range(first, end):
        if not lines[i].startswith("|"):
            continue
        c = cells(lines[i])
        c += [""] * (4 - len(c))
        name = re.findall(r"`([^`]+)`", c[0])
        rows.append((i, name[0] if name else c[0], c[1], c[2], re.findall(r"`([^`]+)`", c[3])))
    last = max((r[0] for r in rows), default=first - 1) + 1
    return lines, first, last, rows


def check_table(root, targets):
    """Problems of the layer table against the build."""
    table = read_table(root)
    if table is None:
        return [f"{TABLE_FILE}: no layer table between '{TABLE_START} ...' and '{TABLE_END}'"]
    _, _, _, rows = table
    problems, seen = [], set()
    for i, name, folder, holds, named in rows:
        where = f"{TABLE_FILE}:{i + 1}"
        if name in seen:
            problems.append(f"{where}: target {name} has a second row")
            continue
        seen.add(name)
        t = targets.get(name)
        if t is None:
            problems.append(f"{where}: the table names target {name}, which no build file defines")
            continue
        if folder != folder_cell(t):
            problems.append(f"{where}: target {name} lives in {folder_cell(t)}, not {folder}")
        if not holds:
            problems.append(f"{where}: say what target {name} holds")
        for n in named:
            if n not in t["named"]:
                problems.append(f"{where}: the table says {name} links {n}, which its build file does not")
        for n in t["named"]:
            if n not in named:
                problems.append(f"{where}: {name} links {n}, which the table leaves out")
    for name in sorted(set(targets) - seen, key=lambda n: targets[n]["order"]):
        problems.append(f"{TABLE_FILE}: target {name} ({folder_cell(targets[name])}) has no row in the layer table"
                        " (python3 tools/check_layers.py --write adds one)")
    return problems


def write_table(root, targets):
    """Brings the table's folders and links in line with the build; returns what it did."""
    table = read_table(root)
    if table is None:
        return [f"{TABLE_FILE}: no layer table to write into"]
    lines, first, last, rows = table
    done, seen, out = [], set(), []
    for i, name, _, holds, _ in rows:
        t = targets.get(name)
        if t is None or name in seen:
            done.append(f"dropped the row of {name}")
            continue
        seen.add(name)
        row = f"| `{name}` | {folder_cell(t)} | {holds} | {links_cell(t)} |"
        if row != lines[i]:
            done.append(f"updated the row of {name}")
        out.append(row)
    for name in sorted(set(targets) - seen, key=lambda n: targets[n]["order"]):
        # Beside the targets of its folder, else above the first that links
        # it, else at the end: near where a reader of the table looks for it.
        t, row = targets[name], f"| `{name}` | {folder_cell(targets[name])} |  | {links_cell(targets[name])} |"
        names = [cells(r)[0].strip("`") for r in out]
        same = [i for i, n in enumerate(names) if n in targets and targets[n]["dir"] == t["dir"]]
        users = [i for i, n in enumerate(names) if n in targets and name in targets[n]["links"]]
        out.insert(same[-1] + 1 if same else users[0] if users else len(out), row)
        done.append(f"added a row for {name}: say what it holds")
    lines[first:last] = out
    with open(os.path.join(root, TABLE_FILE), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return done


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--write", action="store_true", help="update the layer table from the build files")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    targets = read_build(root)
    if args.write:
        for line in write_table(root, targets):
            print(f"check_layers: {line}")
    owner = owners(root, targets)
    reach = {t: reachable(targets, t) for t in targets}
    problems, checked = check_table(root, targets), 0

    for a in sorted(targets):
        for b, (cml, line) in sorted(targets[a]["links"].items()):
            if a in reach[b]:
                hops, t = [a], a
                while t != b:
                    t = reach[b][t]
                    hops.append(t)
                cycle = " -> ".join([a] + hops[::-1])
                problems.append(f"{cml}:{line}: target {a} links {b}, which links back to it (cycle {cycle})")

    for path in sorted(p for p in owner if not skipped(p)):
        mine = owner[path]
        allowed = {mine} | set(reach[mine])
        header_dirs = {targets[t]["dir"] for t in allowed if targets[t]["kind"] == "INTERFACE" and not targets[t]["sources"]}
        checked += 1
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                for candidate in (m.group(1), os.path.join(os.path.dirname(path), m.group(1))):
                    inc = os.path.relpath(os.path.normpath(os.path.join(root, candidate)), root)
                    if os.path.isfile(os.path.join(root, inc)):
                        break
                else:
                    continue  # not in the tree: a system or generated header
                theirs = owner.get(inc)
                if theirs is None or theirs in allowed or (inc.endswith(HEADER) and targets[theirs]["dir"] in header_dirs):
                    continue
                problems.append(f"{path}:{number}: includes {inc} (target {theirs}) but target {mine} does not link it")

    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} violation(s) in {checked} files of {len(targets)} targets")
        return 1
    print(f"check_layers: OK, {checked} files of {len(targets)} targets, no include climbs a layer,"
          f" and {TABLE_FILE}'s layer table agrees with the build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
