#!/usr/bin/env python3
"""Start-up and memory of Pelizo against the bare programs, on the demo site.

Run through bench/startup.sh, which builds what is needed, starts the demo
site and a virtual display. Every figure is the median of interleaved runs.

  first grid   wall time from exec to the last poster of the first grid
               (Pelizo's PELIZO_TIMINGS line), and the CPU time the process
               used until then (all threads; the process is killed on the
               line and its rusage read), against pelizo-floor; beside
               them, as a second floor, pelizo-floor --drawn (the posters
               decoded and shown with a caption each)
  browsing     resident memory after the first grid, after 10 listing pages
               and after 10 details (driven by the preloaded driver)
               beside the drawn floor's
  first frame  from the episode double-click to the video's first picture
               on screen (Pelizo's PELIZO_TIMINGS), on the demo's line 1 (a
               plain file) and line 2 (MediaSource): cold (the title's
               episode double-clicked as soon as it is listed: the
               double-click event alone, and as a user makes it, its first
               click 150 ms before the second), after reading
               the title for 2 s, and warm (the player closed and the
               episode played again); against pelizo-bare-player's exec to its
               first picture on the same address; with where the cold start
               goes
  player       PSS of Pelizo and all its engine processes while playing,
               against pelizo-bare-player on the same address; over 20
               episodes and over 10 closings and reopenings of the player,
               and against the bare view taken through the same plays
               (pelizo-bare-player --sequence), point by point.
               PSS shares a library's pages among every process mapping it:
               measured beside another program's engine it means something
               else, so the benchmark refuses then (--force measures anyway)
"""
import argparse
import os
import re
import sys
import tempfile

from bench_children import Child, driven, kill_tree, late_wakeups, median, rss_kib
from player_bench import player


def first_grid(cmd, env, marker, timeout=60):
    child = Child(cmd, env)
    wall = None
    for seconds, line in child.lines(timeout):
        if marker in line:
            wall = seconds
            break
    rss = rss_kib(child.proc.pid)
    cpu = child.kill()
    if wall is None:
        print(f"  no '{marker}' from {cmd[0]}", file=sys.stderr)
        return None, None, None
    return wall * 1000, cpu * 1000, rss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--port", type=int, default=18105)
    parser.add_argument("--baseline", help="another pelizo executable to measure beside this one")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--browse-runs", type=int, default=3)
    parser.add_argument("--no-grid", action="store_true", help="skip the first-grid timings")
    parser.add_argument("--no-browse", action="store_true", help="skip the browsing memory")
    parser.add_argument("--no-player", action="store_true", help="skip the player memory")
    parser.add_argument("--no-first-frame", action="store_true", help="skip the first-frame timings")
    parser.add_argument("--frame-runs", type=int, default=11, help="interleaved runs of each first-frame case")
    parser.add_argument("--force", action="store_true",
                        help="measure PSS even while another program's engine processes run")
    parser.add_argument("--play-ms", type=int, default=8000)
    parser.add_argument("--bare-runs", type=int, default=5,
                        help="bare players measured for the player's floor (it moves by several percent from run to run)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    port = args.port
    scratch = tempfile.mkdtemp(prefix="pelizo-bench-")
    env = dict(os.environ)
    env.update({
        "PELIZO_TIMINGS": "1",
        "PELIZO_FILM_HOST": f"dianying.localhost:{port}",
        "PELIZO_SERIES_HOST": f"tv.localhost:{port}",
        "PELIZO_SEARCH_HOST": f"so.localhost:{port}",
        "PELIZO_CONFIG_URL": f"http://app.localhost:{port}/rz1.txt",
        "PELIZO_PARSE_PREFIX": f"http://jx.localhost:{port}/jiexi/5.html?url=",
        "PELIZO_DOWNLOAD_URL": f"http://app.localhost:{port}/download.html",
        "HOME": scratch,
        "XDG_DATA_HOME": os.path.join(scratch, "data"),
        "PELIZO_BENCH_PLAY_MS": str(args.play_ms),
    })
    env.pop("QT_QPA_PLATFORM", None)
    programs = {"pelizo": [os.path.join(build, "pelizo")]}
    if args.baseline:
        programs["baseline"] = [os.path.abspath(args.baseline)]
    floor = [os.path.join(build, "bench", "pelizo-floor"), f"http://app.localhost:{port}/rz1.txt",
             f"http://tv.localhost:{port}/-----1.html"]

    floors = {"floor": floor, "drawn": [floor[0], "--drawn", *floor[1:]]}
    results = {name: [] for name in [*floors, *programs]}
    if not args.no_grid:
        first_grids(args, env, programs, floors, results)
    if not args.no_browse:
        browsing(args, env, programs, build, floors)
    if not args.no_first_frame:
        first_frames(args, env, programs, build, scratch)
    if not args.no_player:
        player(args, env, programs, build, scratch, results)


def first_grids(args, env, programs, floors, results):
    marker = "last poster of the first grid shown"
    print(f"First grid: {args.runs} interleaved runs each, medians")
    for run in range(args.runs):
        order = [*floors, *programs]
        order = order[run % len(order):] + order[:run % len(order)]
        for name in order:
            if name in floors:
                results[name].append(first_grid(floors[name], env, "floor: window shown"))
            else:
                results[name].append(first_grid(programs[name], env, marker))
    floor_wall = median(r[0] for r in results["floor"])
    floor_cpu = median(r[1] for r in results["floor"])
    print(f"  {'program':<10} {'wall ms':>8} {'cpu ms':>8} {'wall/floor':>10} {'cpu/floor':>10} {'RSS MiB':>8}")
    for name, runs in results.items():
        wall, cpu, rss = median(r[0] for r in runs), median(r[1] for r in runs), median(r[2] for r in runs)
        print(f"  {name:<10} {wall:8.0f} {cpu:8.0f} {wall / floor_wall:10.2f} {cpu / floor_cpu:10.2f} {rss / 1024:8.1f}")


def browsing(args, env, programs, build, floors):
    drive = os.path.join(build, "bench", "libpelizo-bench-drive.so")
    print(f"Browsing without the player: resident memory, MiB, median of {args.browse_runs} runs")
    drawn = median(first_grid(floors["drawn"], env, "floor: window shown")[2] for _ in range(args.browse_runs))
    print(f"  {'drawn':<10} window shown {drawn / 1024:.1f} (the drawn floor)")
    for name, cmd in programs.items():
        runs = []
        for _ in range(args.browse_runs):
            runs.append(driven(cmd, dict(env, LD_PRELOAD=drive, PELIZO_BENCH_DRIVE="browse"), 300))
        milestones = [m for m, _, _ in runs[0]]
        figures = []
        for i, milestone in enumerate(milestones):
            figures.append(f"{milestone} {median(r[i][1] for r in runs if len(r) > i) / 1024:.1f}")
        last = median(r[-1][1] for r in runs if r)
        print(f"  {name:<10} " + ", ".join(figures) + f"; / drawn {last / drawn:.2f}")


# A user's double-click: the first click, then the second press this much later.
CLICK_MS = 150
SINCE_CLICK = re.compile(r"pelizo timing: (.+) (\d+) ms after the episode double-click")


def pelizo_first_frames(cmd, env, timeout=120):
    """One first-frame drive: [(url, {milestone: ms})] for the two plays."""
    child = Child(cmd, env)
    plays, current = [], {}
    for _, line in child.lines(timeout):
        found = SINCE_CLICK.match(line)
        if found:
            current.setdefault(found.group(1), int(found.group(2)))
        elif line.startswith("bench-drive: ") and "-play url=" in line:
            plays.append((line.split("url=", 1)[1].split(" rss_kib=")[0], current))
            current = {}
        elif line.startswith("bench-drive: done") or line.startswith("bench-drive: gave-up"):
            break
    kill_tree(child)
    return plays


def bare_first_frame(build, url, folder, env, timeout=60):
    child = Child([os.path.join(build, "bench", "pelizo-bare-player"), url, folder, "60000"], env)
    seconds = None
    for at, line in child.lines(timeout):
        if line.startswith("bare: first frame"):
            seconds = at
            break
    kill_tree(child)
    return seconds * 1000 if seconds is not None else None


def machine_noise(when):
    late = late_wakeups()
    print(f"  the machine, idle 5 s {when}: a 1 ms sleep woke more than 10 ms late {len(late)} times"
          + (f", at worst {max(late):.0f} ms late, {sum(late):.0f} ms in all" if late else ""))


def first_frames(args, env, programs, build, scratch):
    drive = os.path.join(build, "bench", "libpelizo-bench-drive.so")
    picture = "first video frame shown"
    print(f"First frame: ms from the double-click to the first picture, median of {args.frame_runs} interleaved runs")
    machine_noise("before the runs")
    steps = ["engine module mapped", "engine module set up", "engine started, profile open", "browser made",
             "renderer process started", "parse page loaded", picture]
    for line in (1, 2):
        config = f"{env['PELIZO_CONFIG_URL'].split('?')[0]}?first={line}"
        figures = {}
        for run in range(args.frame_runs):
            for name, cmd in programs.items():
                for key, reading, click in (("cold", 0, 0), ("click", 0, CLICK_MS), ("read", 2000, 0)):
                    home = tempfile.mkdtemp(prefix="home-", dir=scratch)
                    plays = pelizo_first_frames(cmd, dict(env, LD_PRELOAD=drive, PELIZO_BENCH_DRIVE="first-frame",
                                                          PELIZO_BENCH_READ_MS=str(reading),
                                                          PELIZO_BENCH_CLICK_MS=str(click), PELIZO_CONFIG_URL=config,
                                                          HOME=home, XDG_DATA_HOME=os.path.join(home, "data")))
                    if len(plays) < 2:
                        print(f"  {name}: the drive did not play twice", file=sys.stderr)
                        continue
                    first, second = plays[0][1], plays[1][1]
                    figures.setdefault((name, key), []).append(first.get(picture))
                    if key == "read" and first.get(picture) and second.get(picture):
                        # the same process's warm play: a pair less noisy than two medians
                        figures.setdefault((name, "read/warm"), []).append(first[picture] / second[picture])
                    figures.setdefault((name, "warm"), []).append(second.get(picture))
                    if key == "cold":
                        for step in steps:
                            figures.setdefault((name, "step " + step), []).append(first.get(step))
                    figures.setdefault("url", plays[0][0])
            if "url" in figures:
                folder = tempfile.mkdtemp(prefix="bare-", dir=scratch)
                figures.setdefault(("bare", "exec"), []).append(bare_first_frame(build, figures["url"], folder, env))
        bare = median(figures.get(("bare", "exec"), []))
        kind = "a plain file" if line == 1 else "MediaSource"
        print(f"  line {line} ({kind}): bare exec to first frame {bare:.0f}")
        for name in programs:
            cold, click, read, warm = (median(figures.get((name, k), [])) for k in ("cold", "click", "read", "warm"))
            print(f"  {name:<10} cold: the double-click event alone {cold:.0f} ({cold / bare:.2f}x bare), "
                  f"a user's double-click (first click {CLICK_MS} ms before) {click:.0f} ({click / bare:.2f}x bare; "
                  f"from its first click {click + CLICK_MS:.0f}, {(click + CLICK_MS) / bare:.2f}x)")
            paired = median(figures.get((name, "read/warm"), []))
            print(f"  {'':<10} after reading 2 s {read:.0f} ({read / warm:.2f}x warm), warm second play {warm:.0f}; "
                  f"run by run, reading / the same run's warm play: median {paired:.2f}x")
            if line == 1:
                where = ", ".join(f"{step} {median(figures.get((name, 'step ' + step), [])):.0f}" for step in steps)
                print(f"  {'':<10} cold, ms after the double-click: {where}")
    machine_noise("after the runs")


if __name__ == "__main__":
    main()
