#!/usr/bin/env bash
# The tree built with clang 14 in build-clang/ (everything but the
# benchmarks), so that no code comes to need GCC, then the tests that need no
# display run there: core, CLI, binding and skin tests and the literals clang
# must refuse. Named targets are built instead of everything, and only the
# tests are run whose executables were built.
#
#   bash tools/clang-build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${PELIZO_CLANG_BUILD:-build-clang}"
if ! command -v clang++-14 >/dev/null && ! command -v clang++ >/dev/null; then
  echo "clang-build.sh: clang is needed (tools/install-deps.sh installs it)" >&2
  exit 2
fi
cxx="$(command -v clang++-14 || command -v clang++)"
cc="$(command -v clang-14 || command -v clang)"

started=$SECONDS
CC="$cc" CXX="$cxx" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELIZO_BUILD_BENCH=OFF >/dev/null
if (($#)); then
  cmake --build "$build" -j"$(nproc)" --target "$@"
else
  cmake --build "$build" -j"$(nproc)"
fi
# An executable left unbuilt stands in ctest as <target>_NOT_BUILT.
ctest --test-dir "$build" --output-on-failure -j2 -E '^gui\.|_NOT_BUILT$'
echo "clang-build.sh: passed in $((SECONDS - started)) s"
