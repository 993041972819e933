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

# dpi, apps theme ("dark" = 0, "light" = 1, "missing" = no value), groups
phase() {
  local dpi=$1 theme=$2 groups=${3:-}
  reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f
  case $theme in
    dark) reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 0 /f ;;
    light) reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 1 /f ;;
    missing) reg delete "$personalize" /v AppsUseLightTheme /f || true ;;
  esac
  echo "== Windows tests at $dpi DPI, apps theme $theme${groups:+, groups $groups}"
  "$wine" ./quillo_windows_tests.exe --dpi="$dpi" --theme="$theme" ${groups:+--groups="$groups"}
}

status=0
phase 96 dark || status=1
phase 120 light dpi,theme,host_run || status=1
phase 144 missing dpi,theme,host_run || status=1
exit $status
