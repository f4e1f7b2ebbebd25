#!/usr/bin/env bash
# ThreadSanitizer over the tests that start workers: the main window's tests
# (the listing loader, the details workers and the version check handing
# their results to the user-interface thread), the fault test, the sources
# page's test (its 测试 workers and the configuration fetched again) and the core
# tests (the clients against loopback servers on their own threads), built with
# GCC and -fsanitize=thread in build-tsan/. Qt itself is not instrumented:
# tools/tsan.supp names what is reported from inside it, each entry with why.
#
#   bash tools/tsan.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${PELIZO_TSAN_BUILD:-build-tsan}"
flags="-fsanitize=thread -fno-omit-frame-pointer -g"

started=$SECONDS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELIZO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j"$(nproc)" --target gui_tests gui_library_tests gui_fault_tests gui_poster_pool_tests \
  gui_sources_page_tests core_tests
# halt_on_error: the first report fails the test that caused it.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
export QT_QPA_PLATFORM=offscreen
tests='^gui\.(main_window|library_page|faults|poster_pool|sources_page)$|^[A-Z]'
if (($#)); then
  ctest --test-dir "$build" --output-on-failure -j2 -R "$tests" -E '^Cli|^Binding' "$@"
else
  # The fault matrix holds its clients to one-second limits; next to another
  # test under the sanitizer's slowdown its loopback server can miss them, so
  # it runs alone, after the others.
  ctest --test-dir "$build" --output-on-failure -j2 -R "$tests" -E '^Cli|^Binding|^HttpFaultMatrix'
  ctest --test-dir "$build" --output-on-failure -R '^HttpFaultMatrix'
fi
echo "tsan.sh: passed in $((SECONDS - started)) s"
