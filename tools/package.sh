#!/usr/bin/env bash
# Builds the Debian packages pelizo_<version>_amd64.deb (the program) and
# pelizo-demo_<version>_amd64.deb (the demo site) with dpkg-buildpackage from
# debian/, and leaves them in build-deb/. Installs what building them needs
# when run as root.
#
#   bash tools/package.sh
#
# The tree is copied to build-deb/src (the files git knows and new ones it
# does not ignore), so that the build leaves the work tree as it was; the
# CMake build under build-deb/src stays from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

out="${PELIZO_DEB_DIR:-build-deb}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
src="$out/src"
mkdir -p "$src"
# Files gone from the tree go from the copy too; the CMake build stays.
find "$src" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$src"

started=$SECONDS
rm -f "$out"/*.deb "$out"/*.buildinfo "$out"/*.changes
(cd "$src" && dpkg-buildpackage -b -us -uc -nc -j"$(nproc)")
version="$(cd "$src" && dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
for p in pelizo pelizo-demo; do
  deb="$out/${p}_${version}_${arch}.deb"
  [ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; exit 1; }
  echo "package.sh: $deb ($(stat -c %s "$deb") bytes)"
done
echo "package.sh: built in $((SECONDS - started)) s"
