#!/usr/bin/env bash
# The Debian packages end to end: builds them (tools/package.sh), runs lintian
# on both, checks what each holds, unpacks them into a fresh root and runs the
# installed pelizo-cli against the installed pelizo-demo-site on 127.0.0.1,
# then runs the installed pelizo as a throw-away ordinary user under Xvfb,
# plays line 1 and checks that Chromium's sandbox holds the renderer
# (tools/package-sandbox.sh). Run as root.
#
#   bash tools/package-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
skipped=0
ok() { echo "package-check: ok: $*"; passed=$((passed + 1)); }
bad() { echo "package-check: FAILED: $*"; failed=$((failed + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}

started=$SECONDS
bash tools/package.sh
out="${PELIZO_DEB_DIR:-build-deb}"
version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
program="$out/pelizo_${version}_${arch}.deb"
demo="$out/pelizo-demo_${version}_${arch}.deb"

for deb in "$program" "$demo"; do
  echo "package-check: $(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
  echo "package-check:   Depends: $(dpkg-deb -f "$deb" Depends)"
done

# lintian: no error and no warning; each tag still there is overridden in
# debian/ with its reason (--show-overrides prints them).
echo "package-check: lintian --info --show-overrides"
if lintian --fail-on error,warning --info --show-overrides "$program" "$demo"; then
  ok "lintian: no error or warning on either package"
else
  bad "lintian found errors or warnings"
fi

# What each package holds, and what it must not.
program_files="$(dpkg-deb -c "$program" | awk '{print $6}')"
demo_files="$(dpkg-deb -c "$demo" | awk '{print $6}')"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
holds() { grep -qxF "./$2" <<<"$1"; }
for f in usr/bin/pelizo usr/bin/pelizo-cli "usr/lib/$multiarch/pelizo/libpelizo-webengine.so" \
  usr/share/applications/pelizo.desktop usr/share/metainfo/org.pelizo.Pelizo.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/pelizo.png usr/share/icons/hicolor/128x128/apps/pelizo.png \
  usr/share/icons/hicolor/256x256/apps/pelizo.png usr/share/icons/hicolor/scalable/apps/pelizo.svg \
  usr/share/man/man1/pelizo.1.gz usr/share/man/man1/pelizo-cli.1.gz usr/share/doc/pelizo/copyright; do
  check "pelizo holds /$f" holds "$program_files" "$f"
done
for f in usr/bin/pelizo-demo-site usr/share/pelizo-demo/media/demo.mp4 \
  usr/share/pelizo-demo/media/demo-fragmented.mp4 usr/share/man/man1/pelizo-demo-site.1.gz; do
  check "pelizo-demo holds /$f" holds "$demo_files" "$f"
done
check "pelizo holds nothing of the demo site or the tests" \
  bash -c '! grep -E "demo|media|test|bench|fuzz" <<<"$1"' _ "$program_files"
check "pelizo and pelizo-demo share no file" \
  bash -c '[ -z "$(comm -12 <(grep -v "/$" <<<"$1" | sort) <(grep -v "/$" <<<"$2" | sort))" ]' _ "$program_files" "$demo_files"

# The fresh root: both packages unpacked, nothing of the build tree beside.
root="$(mktemp -d /tmp/pelizo-root.XXXXXX)"
chmod 755 "$root"
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
dpkg-deb -x "$program" "$root"
dpkg-deb -x "$demo" "$root"

check "the installed metainfo passes appstreamcli validate --no-net" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.pelizo.Pelizo.metainfo.xml"
check "the installed pelizo finds no library of the build tree" \
  bash -c '! ldd "$1/usr/bin/pelizo" "$1/usr/bin/pelizo-cli" "$1/usr/bin/pelizo-demo-site" | grep -E "not found|/work/|build"' _ "$root"
check "pelizo links Unicorn's shared library" bash -c 'ldd "$1" | grep -q libunicorn.so' _ "$root/usr/bin/pelizo"
for page in pelizo pelizo-cli pelizo-demo-site; do
  check "man $page formats without warnings" \
    bash -c '[ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)" ]' _ \
    "$root/usr/share/man/man1/$page.1.gz"
done

help="$("$root/usr/bin/pelizo-cli" --help)" && grep -q "pelizo-cli listing" <<<"$help" &&
  ok "pelizo-cli --help prints the usage and exits 0" || bad "pelizo-cli --help"

# The installed demo site on a free port, with its videos from the
# installed data.
log="$root/demo-site.log"
"$root/usr/bin/pelizo-demo-site" --port 0 >"$log" 2>&1 &
demo_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's|.*serving on http://127.0.0.1:\([0-9]*\).*|\1|p' "$log")"
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  bad "the installed pelizo-demo-site did not start: $(cat "$log")"
else
  listing="$(PELIZO_FILM_HOST="dianying.localhost:$port" "$root/usr/bin/pelizo-cli" listing --category 1 --page 2)" &&
    grep -q '"pageCount": *[1-9]' <<<"$listing" && grep -q '"detailUrl"' <<<"$listing" &&
    ok "pelizo-cli listing against the installed pelizo-demo-site" ||
    bad "pelizo-cli listing: $listing"
  # The parse services' video, byte for byte the installed file.
  served="$(python3 -c '
import sys, urllib.request
request = urllib.request.Request("http://127.0.0.1:%s/media/demo.mp4" % sys.argv[1],
                                 headers={"Host": "jx.localhost:%s" % sys.argv[1]})
with urllib.request.urlopen(request, timeout=30) as answer:
    sys.stdout.write(str(len(answer.read())))
' "$port" 2>&1)" || true
  [ "$served" = "$(stat -c %s "$root/usr/share/pelizo-demo/media/demo.mp4")" ] &&
    ok "the installed demo site serves its video from /usr/share/pelizo-demo/media" ||
    bad "the demo video: $served"
  ! grep -q "no share/pelizo-demo/media" "$log" && ok "the demo site found its media folder" ||
    bad "the demo site: $(cat "$log")"
  kill "$demo_pid"
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=""
fi

# The installed program as an ordinary user with the sandbox on.
code=0
bash tools/package-sandbox.sh "$root" || code=$?
case "$code" in
  0) ok "the installed pelizo plays line 1 as an ordinary user with the renderer sandboxed" ;;
  77) skipped=$((skipped + 1)) ;;
  *) bad "the installed pelizo as an ordinary user (tools/package-sandbox.sh)" ;;
esac

echo "package-check: done in $((SECONDS - started)) s"
echo "package-check: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
