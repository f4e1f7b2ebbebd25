#!/usr/bin/env bash
# Installs the Debian packages Pelizo needs to build, test and run, when any is
# missing. Run as root. Without a CJK font every Chinese text shows as empty
# boxes; Qt's translations give its own buttons (确定, 取消) in Chinese; Xvfb
# gives a display where there is none, and dbus-daemon a private session
# bus for the tests of what the player tells the desktop. Qt's SQLite driver keeps the watch
# history. Python runs the start-up benchmark
# (bench/startup.sh) and collects the code page 936 literals the core tests
# check. clang builds the tree a second time (tools/clang-build.sh) and, with
# its runtime libraries, the fuzz targets (tools/fuzz.sh). debhelper, lintian
# and appstream build and check the Debian packages (tools/package.sh,
# tools/package-check.sh); passwd makes the throw-away user that runs the
# installed program.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtest-dev libbenchmark-dev
  libcurl4-openssl-dev libpcre2-dev zlib1g-dev
  qt6-base-dev qt6-declarative-dev qt6-webengine-dev qt6-translations-l10n libqt6sql6-sqlite
  libunicorn-dev gcc-mingw-w64-i686 binutils-mingw-w64-i686
  fonts-noto-cjk
  xvfb xauth dbus-daemon
  clang-14 libclang-rt-14-dev python3
  dpkg-dev debhelper lintian appstream man-db passwd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
