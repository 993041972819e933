#!/usr/bin/env bash
# Builds the Windows host with mingw-w64 and runs its tests under Wine.
#   runner/windows/test.sh [build-dir]        (default: <repo>/build-windows)
# Exits 0 with a "skipped: ..." line when the cross compiler, Wine or
# xvfb-run is missing; non-zero when the build or a test fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

skip() { echo "skipped: $*"; exit 0; }

command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
  skip "Windows tests need the mingw-w64 cross compiler (g++-mingw-w64-x86-64-posix)"
command -v x86_64-w64-mingw32-windres >/dev/null 2>&1 ||
  skip "Windows tests need windres from binutils-mingw-w64-x86-64"
wine=""
for candidate in "$(command -v wine64 2>/dev/null || true)" /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
[ -n "$wine" ] || skip "Windows tests need wine64 (package wine64)"
wineserver=""
for candidate in "$(dirname "$wine")/wineserver64" "$(dirname "$wine")/wineserver" "$(command -v wineserver 2>/dev/null || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wineserver=$candidate; break; fi
done
[ -n "$wineserver" ] || skip "Windows tests need wineserver (package wine64)"
command -v xvfb-run >/dev/null 2>&1 || skip "Windows tests need xvfb-run (package xvfb)"

cmake -S "$here" -B "$build" -G Ninja -DQUILLO_WERROR=ON >/dev/null
ninja -C "$build"

# One Wine prefix per run, made fresh in the build folder and shared by every
# step below through one persistent wineserver.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

started=$(date +%s)
# The screen is larger than the window at 144 DPI, so no size is clamped.
xvfb-run -a -s "-screen 0 2560x1600x24" \
  "$here/tests/run_under_wine.sh" "$wine" "$wineserver" "$build"
echo "Windows tests under Wine: $(( $(date +%s) - started )) s"
