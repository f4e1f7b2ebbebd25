#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the core: every source of the layers without
# Qt, with the compile commands the build writes. Any finding fails.
#
#   bash tools/tidy.sh [BUILD_DIR]     (default build; configured if needed)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The generated sources must exist for the sources that include them.
cmake --build "$build" -j"$(nproc)" --target pelizo_text pelizo_skin >/dev/null

tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
mapfile -t files < <(git ls-files 'text/*.cpp' 'net/*.cpp' 'scrape/*.cpp' 'app/*.cpp' 'pe/*.cpp' 'skin/*.cpp' \
  'browser/binding/*.cpp' 'cli/*.cpp')
started=$SECONDS
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -n4 "$tidy" -p "$build" --quiet
echo "tidy.sh: ${#files[@]} files clean in $((SECONDS - started)) s"
