"""The programs a benchmark runs: their output lines, memory and process trees."""
import os
import select
import signal
import statistics
import subprocess
import sys
import time


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(root):
    total = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Child:
    """A program whose stderr lines are watched; killed and reaped at the end."""

    def __init__(self, cmd, env):
        self.start = time.monotonic()
        self.proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        self.buffer = b""

    def lines(self, timeout):
        """Yields (seconds since exec, line) until the timeout or the end."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stderr.fileno()
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                yield time.monotonic() - self.start, line.decode("utf-8", "replace")
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            self.buffer += chunk

    def kill(self):
        """Kills the whole process group; the CPU seconds of the process itself."""
        try:
            os.kill(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        _, _, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = -9
        self.proc.stderr.close()
        return usage.ru_utime + usage.ru_stime


def kill_tree(child):
    pids = descendants(child.proc.pid)
    for pid in pids[1:]:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    child.kill()


def foreign_engines(ours=()):
    """Engine processes (Qt WebEngine's, or any Chromium's) not below `ours`."""
    mine = set()
    for root in ours:
        mine.update(descendants(root))
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in mine:
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ")
        except OSError:
            continue
        if b"QtWebEngineProcess" in cmdline or b"--type=renderer" in cmdline or b"--type=zygote" in cmdline:
            found.append((int(entry), cmdline.decode("utf-8", "replace")[:80]))
    return found


def late_wakeups(seconds=5.0, late_ms=10.0):
    """How late a 1 ms sleep wakes on this machine with nothing else running:
    the gaps (ms) past late_ms. On a shared virtual machine the host may not
    run a waking CPU for tens of milliseconds, and each such gap falls on
    whatever a run was waiting for."""
    late = []
    end = time.monotonic() + seconds
    last = time.monotonic()
    while last < end:
        time.sleep(0.001)
        now = time.monotonic()
        gap = (now - last) * 1000 - 1
        last = now
        if gap > late_ms:
            late.append(gap)
    return late


def driven(cmd, env, timeout, measure_pss=False):
    """Runs Pelizo with the driver; returns [(milestone, rss KiB, pss KiB)] and the lines."""
    child = Child(cmd, env)
    points = []
    warned = False
    for _, line in child.lines(timeout):
        if not line.startswith("bench-drive: "):
            continue
        what, _, rest = line[len("bench-drive: "):].rpartition(" rss_kib=")
        if what == "done" or what.startswith("gave-up"):
            if what != "done":
                print(f"  driver: {what}", file=sys.stderr)
            break
        pss = pss_kib(child.proc.pid) if measure_pss else None
        if measure_pss and not warned and foreign_engines([child.proc.pid]):
            print(f"  !! another program's engine started during the measurement (at {what}): PSS not comparable",
                  file=sys.stderr)
            warned = True
        points.append((what, int(rest), pss))
    kill_tree(child)
    return points
