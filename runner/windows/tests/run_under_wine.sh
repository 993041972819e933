#!/usr/bin/env bash
# The Wine part of test.sh, inside one X server: makes the prefix, then runs
# the tests once per DPI, each time with the registry set as the run says.
set -euo pipefail
wine=$1
wineserver=$2
build=$3
cd "$build"

"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1

desktop='HKCU\Control Panel\Desktop'
personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
reg() { "$wine" reg "$@" >/dev/null 2>&1; }

# Xvfb runs no window manager; Wine would wait two seconds for one on every
# hidden or destroyed window unless it manages the windows itself.
reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f

# Sets the apps theme ("dark" = 0, "light" = 1, "missing" = no value) and
# reads it back: a `reg` run now and then fails without a word on a loaded
# machine, and the phase would run with the last phase's theme.
set_theme() {
  local want=$1 seen=""
  for _ in 1 2 3 4 5; do
    case $want in
      dark) reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 0 /f || true ;;
      light) reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 1 /f || true ;;
      missing) reg delete "$personalize" /v AppsUseLightTheme /f || true ;;
    esac
    seen=$("$wine" reg query "$personalize" /v AppsUseLightTheme 2>/dev/null | tr -d '\r' |
      awk '$1 == "AppsUseLightTheme" { print $3 }' || true)
    case $want:$seen in
      dark:0x0 | light:0x1 | missing:) return 0 ;;
    esac
  done
  echo "== could not set the apps theme to $want (the registry reads '$seen')" >&2
  return 1
}

# dpi, apps theme, groups
phase() {
  local dpi=$1 theme=$2 groups=${3:-}
  reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f
  set_theme "$theme" || return 1
  echo "== Windows tests at $dpi DPI, apps theme $theme${groups:+, groups $groups}"
  "$wine" ./quillo_windows_tests.exe --dpi="$dpi" --theme="$theme" ${groups:+--groups="$groups"}
}

status=0
phase 96 dark || status=1
phase 120 light dpi,theme,host_run || status=1
phase 144 missing dpi,theme,host_run || status=1
exit $status
