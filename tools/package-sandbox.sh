#!/usr/bin/env bash
# Runs the installed pelizo of an unpacked root as an ordinary user made for
# the run (and removed after it), under Xvfb, against the installed
# pelizo-demo-site; plays the first title's first episode on line 1 and
# checks that Chromium's sandbox holds the player's renderer: seccomp-bpf in
# force (Seccomp: 2 in /proc/PID/status), namespaces of its own, and no
# --no-sandbox anywhere. The windows are driven by the start-up benchmark's
# driver (bench/drive_preload.cpp), built from this tree and preloaded.
#
#   bash tools/package-sandbox.sh ROOT     (as root; ROOT from dpkg-deb -x)
#
# Exit 0 when it holds, 1 when not, 77 (skipped) when this machine cannot
# run the check, with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

root="$(cd "${1:?usage: package-sandbox.sh ROOT}" && pwd)"
say() { echo "package-sandbox: $*"; }
skip() { say "SKIPPED: $*"; exit 77; }
fail() { say "FAILED: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "making a user for the run needs root"
command -v xvfb-run >/dev/null || skip "xvfb-run is missing (tools/install-deps.sh installs it)"

# The driver, from the build tree (tools/test.sh builds it; so does this).
build="${PELIZO_BUILD:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target pelizo_bench_drive >/dev/null
mkdir -p "$root/check"
cp "$build/bench/libpelizo-bench-drive.so" "$root/check/"
chmod -R a+rX "$root/check"

user="pelizo-check-$$"
home="$root/home/$user"
mkdir -p "$root/home"
chmod 755 "$root/home"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  if id "$user" >/dev/null 2>&1; then
    for _ in $(seq 50); do userdel -r "$user" 2>/dev/null && break; sleep 0.2; done
    id "$user" >/dev/null 2>&1 && say "could not remove user $user" || say "user $user removed"
  fi
}
trap cleanup EXIT
useradd --create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
say "user $user ($(id -u "$user")) made, home $home"
# Each program of the user starts in a session of its own, whose id is the
# pid $! gives, so that cleanup ends it with all it started. Its runtime and
# temporary folders (Qt's, xvfb-run's) are in its home, which goes with it.
install -d -m 700 -o "$user" -g "$user" "$home/runtime" "$home/tmp"
as_user=(setsid runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 USER="$user"
  XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp")

# Chromium's sandbox for an ordinary user rests on user namespaces it may
# make without privilege; a kernel that refuses them leaves no sandbox to
# show.
if ! "${as_user[@]}" unshare --user --map-root-user true 2>"$root/check/userns.err"; then
  skip "the kernel refuses unprivileged user namespaces to $user ($(cat "$root/check/userns.err");" \
    "kernel.unprivileged_userns_clone=$(cat /proc/sys/kernel/unprivileged_userns_clone 2>/dev/null || echo -)," \
    "user.max_user_namespaces=$(cat /proc/sys/user/max_user_namespaces 2>/dev/null || echo -))"
fi

demo_log="$root/check/demo-site.log"
"${as_user[@]}" "$root/usr/bin/pelizo-demo-site" --port 0 >"$demo_log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
  port="$(sed -n 's|.*serving on http://127.0.0.1:\([0-9]*\).*|\1|p' "$demo_log")"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the demo site did not start: $(cat "$demo_log")"
say "the demo site serves on 127.0.0.1:$port as $user"

log="$root/check/pelizo.log"
"${as_user[@]}" PELIZO_FILM_HOST="dianying.localhost:$port" PELIZO_SERIES_HOST="tv.localhost:$port" \
  PELIZO_SEARCH_HOST="so.localhost:$port" PELIZO_CONFIG_URL="http://app.localhost:$port/rz1.txt" \
  PELIZO_PARSE_PREFIX="http://jx.localhost:$port/jiexi/5.html?url=" \
  PELIZO_DOWNLOAD_URL="http://app.localhost:$port/download.html" \
  LD_PRELOAD="$root/check/libpelizo-bench-drive.so" PELIZO_BENCH_DRIVE=play PELIZO_BENCH_PLAY_MS=600000 \
  PELIZO_BENCH_SHOT="$home/player.png" \
  xvfb-run -a -s "-screen 0 1440x1000x24" "$root/usr/bin/pelizo" >"$log" 2>&1 &
pids+=($!)

for _ in $(seq 1200); do
  grep -q "bench-drive: playing 0\|bench-drive: gave-up" "$log" && break
  kill -0 "${pids[1]}" 2>/dev/null || break
  sleep 0.1
done
grep -q "bench-drive: playing 0" "$log" || fail "the player did not open: $(tail -20 "$log")"
url="$(sed -n 's/.*bench-drive: playing 0 url=\([^ ]*\).*/\1/p' "$log")"
say "the player loaded $url"
[[ "$url" == *"jx.localhost:$port/jiexi/1.html"* ]] || fail "the player did not load line 1: $url"
for _ in $(seq 300); do
  grep -q "bench-drive: picture-moves=" "$log" && break
  sleep 0.1
done
grep -q "bench-drive: picture-moves=1" "$log" ||
  fail "the player's picture did not move over two seconds (the video does not play): $(tail -5 "$log")"
shot="${PELIZO_DEB_DIR:-build-deb}/sandbox-player.png"
cp "$home/player.png" "$shot" 2>/dev/null || true
say "the player's picture moves: line 1 plays (the last picture: $shot)"

# The program and its renderers, all the user's. A renderer is forked by the
# sandboxed zygote, which stands below the namespace sandbox's first process:
# pelizo, then two QtWebEngineProcess --type=zygote, then the renderer (which
# keeps the zygote's command line).
program="$(pgrep -u "$user" -x pelizo | head -1)"
[ -n "$program" ] || fail "no pelizo process of $user"
parent() { awk '/^PPid:/ {print $2}' "/proc/$1/status"; }
field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
renderers=()
for _ in $(seq 100); do
  renderers=()
  for pid in $(pgrep -u "$user" -x QtWebEngineProc); do
    up="$(parent "$pid")"
    say "engine process $pid: parent $up, Seccomp: $(field "$pid" Seccomp), $(tr '\0' ' ' <"/proc/$pid/cmdline" | cut -c1-80)"
    [ "$up" != "$program" ] && [ "$(parent "$up")" != "$program" ] && [ "$(parent "$(parent "$up")")" = "$program" ] &&
      renderers+=("$pid")
  done
  ((${#renderers[@]})) && break
  sleep 0.2
done
((${#renderers[@]})) || fail "no renderer process of $user"
if tr '\0' '\n' <"/proc/$program/environ" | grep -q '^QTWEBENGINE_DISABLE_SANDBOX='; then
  fail "pelizo runs with QTWEBENGINE_DISABLE_SANDBOX set"
fi
for pid in $(pgrep -u "$user" -x QtWebEngineProc); do
  cmdline="$(tr '\0' ' ' <"/proc/$pid/cmdline")"
  [[ "$cmdline" != *--no-sandbox* ]] || fail "engine process $pid runs with --no-sandbox: $cmdline"
done
for pid in "${renderers[@]}"; do
  seccomp="$(field "$pid" Seccomp)"
  userns="$(readlink "/proc/$pid/ns/user")"
  pidns="$(readlink "/proc/$pid/ns/pid")"
  say "renderer $pid: Seccomp: $seccomp, $userns (pelizo's: $(readlink "/proc/$program/ns/user")), $pidns (pelizo's: $(readlink "/proc/$program/ns/pid"))"
  [ "$seccomp" = 2 ] || fail "renderer $pid is not under a seccomp filter (Seccomp: $seccomp)"
  [ "$userns" != "$(readlink "/proc/$program/ns/user")" ] || fail "renderer $pid shares pelizo's user namespace"
  [ "$pidns" != "$(readlink "/proc/$program/ns/pid")" ] || fail "renderer $pid shares pelizo's pid namespace"
done
say "every renderer of the player (${#renderers[@]}) runs sandboxed as $user"
