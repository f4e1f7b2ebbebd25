#!/usr/bin/env python3
"""Check that no #include climbs a layer.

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
reported too. Exit 1 on any violation.

    python3 tools/check_layers.py [--root DIR]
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
                                    "links": {}, "order": len(targets)}
            elif name == "target_sources" and args:
                pending.append(("src", args[0], [s for s in map(source, args[1:]) if s], cml, line))
            elif name == "target_link_libraries" and args:
                deps = []
                for a in args[1:]:
                    m = re.fullmatch(r"\$<(?:[A-Z_]+:)*([\w.+:-]+)>", a)
                    deps.append(m.group(1) if m else a)
                pending.append(("link", args[0], deps, cml, line))
    for what, name, items, cml, line in pending:
        t = targets.get(aliases.get(name, name), {"sources": [], "links": {}})
        if what == "src":
            t["sources"] += items
        for dep in items if what == "link" else ():
            t["links"].setdefault(aliases.get(dep, dep), (cml, line))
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    root = os.path.abspath(ap.parse_args().root)
    targets = read_build(root)
    owner = owners(root, targets)
    reach = {t: reachable(targets, t) for t in targets}
    problems, checked = [], 0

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
    print(f"check_layers: OK, {checked} files of {len(targets)} targets, no include climbs a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
