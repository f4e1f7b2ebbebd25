#!/usr/bin/env bash
# Start-up and memory benchmark: builds what it needs, starts the demo site on
# its own port and a virtual display when there is none, and runs
# bench/startup_bench.py (arguments are passed on; --help lists them).
#
#   bash bench/startup.sh [--baseline OLD_PELIZO] [--runs N] [--no-player]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target pelizo pelizo_webengine pelizo-demo-site pelizo-floor \
  pelizo-bare-player pelizo_bench_drive >/dev/null

port="${PELIZO_BENCH_PORT:-18105}"
build/pelizo-demo-site --port "$port" >/dev/null &
demo=$!
trap 'kill "$demo" 2>/dev/null || true' EXIT
sleep 0.3
kill -0 "$demo" 2>/dev/null || { echo "The demo site could not start on port $port." >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1440x1000x24" python3 -u bench/startup_bench.py --port "$port" "$@"
else
  python3 -u bench/startup_bench.py --port "$port" "$@"
fi
