#!/usr/bin/env bash
# The sanitizer leg of CI: the core, CLI, binding and skin tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (GCC, any report is fatal,
# libstdc++ assertions on) in build-asan/, then every fuzz target for a short
# fixed time (tools/fuzz.sh). Of the GUI tests only the fault tests run here,
# which close the window while work is in flight: Qt WebEngine does not run
# under ASan, and the others add nothing the sanitizer would see.
#
#   bash tools/sanitize.sh [FUZZ_SECONDS]    (default 15; 0 skips fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds="${1:-15}"
build="${PELIZO_ASAN_BUILD:-build-asan}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"

started=$SECONDS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELIZO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --build "$build" -j"$(nproc)" --target core_tests cli_tests binding_tests skin_tests skin_engine_tests cli_image_tests \
  gui_fault_tests history_tests engine_command_line_tests gl_renderer_tests
# GUI tests and the check on the program's own build (not built here) stay out.
ctest --test-dir "$build" --output-on-failure -j2 -E '^gui\.|^build\.'
# Qt's and fontconfig's caches live until the process ends: leaks are not
# looked for here, only misuse of memory.
ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure -R '^gui\.faults$'
echo "sanitize.sh: sanitizer tests passed in $((SECONDS - started)) s"

if [ "$fuzz_seconds" != 0 ]; then
  started=$SECONDS
  bash tools/fuzz.sh "$fuzz_seconds"
  echo "sanitize.sh: fuzz targets ran in $((SECONDS - started)) s"
fi
