"""The player's memory (PSS of the process and its engine processes) against the bare view."""
import os
import sys

from bench_children import Child, driven, foreign_engines, kill_tree, median, pss_kib


def engines_alone(args, ours=()):
    """False (after saying so, loudly) when another program's engine runs."""
    others = foreign_engines(ours)
    if not others:
        return True
    print("  !! Another program's engine processes are running: PSS would divide their shared pages with them", file=sys.stderr)
    for pid, cmdline in others[:5]:
        print(f"  !!   {pid} {cmdline}", file=sys.stderr)
    if args.force:
        print("  !! measured anyway (--force): the player's PSS figures below are not comparable", file=sys.stderr)
        return True
    print("  !! the player's PSS is not measured; stop them, or pass --force", file=sys.stderr)
    return False


def bare_sequence(build, steps, folder, play_ms, env, timeout):
    """The bare view through the same plays: [pss KiB] at each "bare: playing N"."""
    listing = os.path.join(folder, "sequence.txt")
    os.makedirs(folder, exist_ok=True)
    with open(listing, "w") as f:
        f.writelines(f"{kind} {url}\n" for kind, url in steps)
    child = Child([os.path.join(build, "bench", "pelizo-bare-player"), "--sequence", listing,
                   os.path.join(folder, "profile"), str(play_ms)], env)
    points = []
    for _, line in child.lines(timeout):
        if line.startswith("bare: playing"):
            points.append(pss_kib(child.proc.pid))
        elif line.startswith("bare: done"):
            break
    kill_tree(child)
    return points


def player(args, env, programs, build, scratch, results):
    drive = os.path.join(build, "bench", "libpelizo-bench-drive.so")
    print("Player: PSS of the process and its engine processes, MiB")
    if not engines_alone(args):
        return
    url, plays = None, []
    for name, cmd in programs.items():
        points = driven(cmd, dict(env, LD_PRELOAD=drive, PELIZO_BENCH_DRIVE="player"), 900, measure_pss=True)
        playing = [(m, p) for m, _, p in points if m.startswith(("playing", "episode", "cycle"))]
        if not playing:
            print(f"  {name:<10} never played")
            continue
        if url is None:
            url = playing[0][0].split("url=", 1)[1]
            plays = [("reopen" if m.startswith("cycle") else "load", m.split("url=", 1)[1]) for m, _ in playing
                     if "url=" in m]
        first = playing[0][1]
        episodes = [p for m, p in playing if m.startswith(("playing", "episode"))]
        cycles = [p for m, p in playing if m.startswith("cycle")]
        def spread(values):
            if not values:
                return "n/a"
            mid = median(values)
            return f"median {mid / 1024:.0f}, {min(values) / mid * 100 - 100:+.1f}%..{max(values) / mid * 100 - 100:+.1f}%"
        print(f"  {name:<10} first {first / 1024:.0f}; 21 episodes: {spread(episodes)}; 10 reopenings: {spread(cycles)}")
        results[name + "-player"] = episodes + cycles
    if url:
        bare = []
        for i in range(args.bare_runs):
            child = Child([os.path.join(build, "bench", "pelizo-bare-player"), url,
                           os.path.join(scratch, f"bare{i}"), str(args.play_ms)], env)
            for _, line in child.lines(120):
                if line.startswith("bare: playing"):
                    bare.append(pss_kib(child.proc.pid))
                    break
            kill_tree(child)
        bare_pss = median(bare)
        print(f"  {'bare':<10} {bare_pss / 1024:.0f} (median of {len(bare)}, {min(bare) / 1024:.0f}..{max(bare) / 1024:.0f}) on {url}")
        for name in programs:
            values = results.get(name + "-player")
            if values:
                print(f"  {name:<10} / bare: first {values[0] / bare_pss:.2f}, median {median(values) / bare_pss:.2f}, "
                      f"max {max(values) / bare_pss:.2f}")
        # A single play is not what the program does: over 20 more episodes
        # and 10 reopenings the engine's own caches grow too. The bare view
        # goes through the same addresses, measured at the same points.
        floor = bare_sequence(build, plays, os.path.join(scratch, "bare-sequence"), args.play_ms, env, 900)
        if len(floor) == len(plays):
            print(f"  {'bare':<10} through the same {len(plays)} plays: first {floor[0] / 1024:.0f}, "
                  f"median {median(floor) / 1024:.0f} ({min(floor) / 1024:.0f}..{max(floor) / 1024:.0f})")
            for name in programs:
                values = results.get(name + "-player")
                if values and len(values) == len(floor):
                    ratios = [v / b for v, b in zip(values, floor)]
                    print(f"  {name:<10} / bare, play by play: first {ratios[0]:.2f}, median {median(ratios):.2f}, "
                          f"max {max(ratios):.2f}")
        else:
            print(f"  {'bare':<10} through the same plays: played {len(floor)} of {len(plays)}", file=sys.stderr)
