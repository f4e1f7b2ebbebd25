#!/usr/bin/env python3
"""Line failover benchmark: how long from the double-click until a line plays
when the lines before it are dead.

The demo site serves line 1 refused (503) and line 2 as a page whose video
file answers 404; line 3 plays. The driver (libpelizo-bench-drive.so, mode
"play") opens the first title and double-clicks its first episode on line 1;
PELIZO_TIMINGS gives "video playing N ms after the episode double-click".
With --baseline, another build of Pelizo runs interleaved with this one.
The goal: line 3 plays within 8 s, the two notices and their 3 s countdowns
included. A silent line still waits the 20 s limit (not measured here).

    xvfb-run -a python3 bench/failover_bench.py [--build build] [--baseline OLD_PELIZO] [--runs 5]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_children import Child, kill_tree, median  # noqa: E402

PLAYING = re.compile(r"pelizo timing: video playing (\d+) ms after the episode double-click")
FAILED = re.compile(r"pelizo timing: parse page failed to load (\d+) ms after the episode double-click")


def one_run(cmd, env, timeout):
    """Seconds from the double-click to the video playing, or None."""
    child = Child(cmd, env)
    playing = None
    try:
        for _, line in child.lines(timeout):
            found = PLAYING.match(line)
            if found:
                playing = int(found.group(1)) / 1000
                break
            if line.startswith("bench-drive: gave-up"):
                print(f"  driver: {line}", file=sys.stderr)
                break
    finally:
        kill_tree(child)
    return playing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline", help="another pelizo executable, run interleaved")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--port", type=int, default=18106)
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    port = args.port
    demo = subprocess.Popen([os.path.join(build, "pelizo-demo-site"), "--port", str(port),
                             "--line-faults", "1=refused,2=videoerror"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    try:
        programs = {"pelizo": [os.path.join(build, "pelizo")]}
        if args.baseline:
            programs["baseline"] = [os.path.abspath(args.baseline)]
        results = {name: [] for name in programs}
        for run in range(args.runs):
            order = list(programs)
            order = order[run % len(order):] + order[:run % len(order)]
            for name in order:
                scratch = tempfile.mkdtemp(prefix="pelizo-failover-")
                env = dict(os.environ)
                env.pop("QT_QPA_PLATFORM", None)
                env.update({
                    "PELIZO_TIMINGS": "1",
                    "PELIZO_FILM_HOST": f"dianying.localhost:{port}",
                    "PELIZO_SERIES_HOST": f"tv.localhost:{port}",
                    "PELIZO_SEARCH_HOST": f"so.localhost:{port}",
                    "PELIZO_CONFIG_URL": f"http://app.localhost:{port}/rz1.txt",
                    "PELIZO_PARSE_PREFIX": f"http://jx.localhost:{port}/jiexi/5.html?url=",
                    "HOME": scratch,
                    "XDG_DATA_HOME": os.path.join(scratch, "data"),
                    "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
                    "LD_PRELOAD": os.path.join(build, "bench", "libpelizo-bench-drive.so"),
                    "PELIZO_BENCH_DRIVE": "play",
                    "PELIZO_BENCH_PLAY_MS": str(args.timeout * 1000),
                })
                results[name].append(one_run(programs[name], env, args.timeout))
        print("Line failover: line 1 refused, line 2's video answers 404, line 3 plays")
        print(f"  {'program':<10} {'median s':>9} {'worst s':>8}  runs (s, from the double-click to line 3 playing)")
        for name, runs in results.items():
            shown = " ".join("-" if r is None else f"{r:.1f}" for r in runs)
            done = [r for r in runs if r is not None]
            worst = max(done) if len(done) == len(runs) else float("inf")
            print(f"  {name:<10} {median(runs):9.1f} {worst:8.1f}  {shown}")
        goal = all(r is not None and r <= 8 for r in results["pelizo"])
        print(f"  goal (every run within 8 s): {'met' if goal else 'not met'}")
    finally:
        demo.terminate()
        demo.wait()


if __name__ == "__main__":
    main()
