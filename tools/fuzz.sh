#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) if needed and runs each for
# SECONDS (default 60), one after the other, from the seed corpora in
# fuzz/corpus/. Prints per target its runs, executions per second and any
# crash with its reproducer. Exits non-zero when a target crashed.
#
#   bash tools/fuzz.sh [SECONDS] [TARGET...]
#
# New inputs go into build-fuzz/corpus/<target>/, reproducers into
# build-fuzz/artifacts/<target>/; fuzz/corpus/ is only read. Replay one with
#   build-fuzz/fuzz/fuzz_<target> <reproducer>
# With PELIZO_FUZZ_RUNS=N a target also ends after N inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build="${PELIZO_FUZZ_BUILD:-build-fuzz}"

if ! command -v clang++-14 >/dev/null && ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang is needed (tools/install-deps.sh installs it)" >&2
  exit 2
fi
cxx="$(command -v clang++-14 || command -v clang++)"
cc="$(command -v clang-14 || command -v clang)"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC="$cc" CXX="$cxx" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELIZO_FUZZ=ON \
    -DPELIZO_BUILD_TESTS=OFF -DPELIZO_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target pelizo_fuzz_targets >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("${exe##*/fuzz_}")
  done
fi

# Dictionaries by target; the scrapers share the markers' one.
dictionary() {
  case "$1" in
    regex) echo fuzz/regex.dict ;;
    codepage) echo fuzz/codepage.dict ;;
    listing|search|film|series|text|remote_config) echo fuzz/scrapers.dict ;;
    *) echo "" ;;
  esac
}

# libFuzzer flags by target. The emulator under the image loader frees part
# of the memory of an image it ran only later, so after almost every loaded
# image libFuzzer's leak check between inputs finds more allocations than
# frees and scans the whole heap (a thousand times, before it gives up by
# itself); module_loader checks for leaks at exit only.
target_flags() {
  case "$1" in
    module_loader) echo -detect_leaks=0 ;;
    *) echo "" ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
unset no_proxy NO_PROXY http_proxy HTTP_PROXY https_proxy HTTPS_PROXY

failed=0
printf '%-14s %12s %10s  %s\n' target runs execs/s result
for target in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$target"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  log="$build/logs/$target.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2560
        -artifact_prefix="$artifacts")
  [ -n "${PELIZO_FUZZ_RUNS:-}" ] && args+=(-runs="$PELIZO_FUZZ_RUNS")
  dict="$(dictionary "$target")"
  [ -n "$dict" ] && args+=(-dict="$dict")
  flags="$(target_flags "$target")"
  [ -n "$flags" ] && args+=($flags)
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds+=("fuzz/corpus/$target")
  status=0
  "$exe" "${args[@]}" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    result="ok"
  else
    failed=1
    reproducer="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)"
    kind="$(grep -m1 -oE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer): [a-z-]+|runtime error: .*|deadly signal' "$log" || true)"
    result="CRASH (${kind:-exit $status}) reproducer: ${reproducer:-none, see $log}"
  fi
  printf '%-14s %12s %10s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "$result"
done
exit "$failed"
