#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over every source of the program: each layer, the
# Qt front end, the browser module, the demo site, the skin engine's C and
# main.cpp, with the compile commands the build writes. Any finding fails.
# The tests, benchmarks and fuzz targets stay out: none of them ships, and
# their sources would add more than half as many files again to a run that
# already takes minutes on two cores.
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

# Findings in headers count only for the tree's own: .clang-tidy names the
# folders, and here they are tied to the source root the compile commands
# were written from, so that nothing in a build folder matches (the
# generated tables, the moc output in *_autogen/), wherever that
# folder stands and whatever its subfolders are called. Qt and the other
# libraries come in as system headers and are never reported.
root="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
folders="$(sed -n "s/^HeaderFilterRegex: '\(.*\)'\$/\1/p" .clang-tidy)"
if [ -z "$root" ] || [ -z "$folders" ]; then
  echo "tidy.sh: no source root in $build/CMakeCache.txt or no HeaderFilterRegex in .clang-tidy" >&2
  exit 1
fi
header_filter="^$(printf '%s' "$root" | sed 's/[].*^$+?(){}|\\[]/\\&/g')$folders"

tidy="$(command -v clang-tidy-14 || command -v clang-tidy)"
mapfile -t files < <(git ls-files '*.cpp' 'skin/engine/*.c' \
  ':(exclude)tests/' ':(exclude)bench/' ':(exclude)fuzz/')
started=$SECONDS
printf '%s\n' "${files[@]}" |
  xargs -P"$(nproc)" -n4 "$tidy" -p "$build" --quiet --header-filter="$header_filter"
echo "tidy.sh: ${#files[@]} files clean in $((SECONDS - started)) s"
