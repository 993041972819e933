#!/usr/bin/env bash
# scripts/run on an X display of its own, in two desktops: one without a
# D-Bus session bus, where the script must run the window with a private bus
# and keyring and say so, and one whose bus has a Secret Service, which the
# script must leave to the window without a word. In each, driven as a person
# would, with clicks and typing (xdotool) where the 1280x720 window shows its
# controls, the demo must take the privacy consent, look up the company code
# "demo" and sign in with the demo account; the signed-in app then opens its
# socket with the access token read back from the secure store, which a
# missing keyring would refuse. Every wait is bounded; each run and what it
# started end with its case.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" != "--inside" ]; then
  for tool in xvfb-run xdotool dbus-daemon dbus-run-session gnome-keyring-daemon node pgrep; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
  done
  # No bus to find: neither an address nor a runtime folder with one.
  exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u DISPLAY \
    xvfb-run -a -s "-screen 0 1400x900x24" "$0" --inside
fi

work=$(mktemp -d)
run_pid=
bus_pid=
stop_run() {
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -TERM -- "-$run_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$run_pid" 2>/dev/null || true
  fi
  run_pid=
  if [ -n "$bus_pid" ]; then
    kill "$bus_pid" 2>/dev/null || true
    bus_pid=
  fi
}
finish() {
  local code=$?
  stop_run
  if [ "$code" -ne 0 ] && [ -f "$work/run.log" ]; then
    echo "--- scripts/run output"
    tail -n 40 "$work/run.log"
  fi
  rm -rf "$work"
}
trap finish EXIT
case_name=
fail() {
  echo "FAIL ($case_name): $*"
  exit 1
}

# The build in scripts/run keeps the compiler cache of the real home.
if command -v ccache >/dev/null 2>&1; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
  config="${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf"
  [ -f "$config" ] && export CCACHE_CONFIGPATH="$config"
fi
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# One desktop: `bus` is "none" or "secret-service"; `notice` whether
# scripts/run must say it runs a keyring of its own.
run_case() {
  case_name=$1
  local bus=$2 notice=$3 folder="$work/$1"
  # The app's settings and data in a home of the case's own.
  export HOME="$folder/home"
  mkdir -p "$HOME" "$folder/keyring" "$folder/run"
  chmod 700 "$folder/run"
  preferences="$HOME/.config/quillo/preferences.json"
  unset DBUS_SESSION_BUS_ADDRESS
  if [ "$bus" = secret-service ]; then
    # A desktop's bus with an unlocked keyring in the case's folders.
    local address
    address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$folder/bus.pid")
    bus_pid=$(cat "$folder/bus.pid")
    export DBUS_SESSION_BUS_ADDRESS=$address
    printf test | XDG_DATA_HOME="$folder/keyring" XDG_RUNTIME_DIR="$folder/run" \
      gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  fi

  # Its own process group, so that the window, the server, the private bus
  # and the keyring daemon end together.
  setsid "$here/scripts/run" >"$work/run.log" 2>&1 </dev/null &
  run_pid=$!

  api=http://127.0.0.1:8787
  # GET or POST on the demo server's test routes; prints the answer's body.
  admin() {
    node -e '
      const [method, url] = process.argv.slice(1);
      fetch(url, { method }).then(async (r) => { process.stdout.write(await r.text()); process.exit(r.ok ? 0 : 1); },
                                  () => process.exit(1));' "$1" "$api$2"
  }
  running() { kill -0 "$run_pid" 2>/dev/null || fail "scripts/run ended early"; }

  # Building may take a while on a cold cache; then the server and the window.
  for _ in $(seq 1 6000); do
    running
    admin POST /__admin/traffic/reset >/dev/null 2>&1 && break
    sleep 0.1
  done
  admin GET /__admin/traffic >/dev/null 2>&1 || fail "the demo server did not answer"
  window=
  for _ in $(seq 1 300); do
    running
    window=$(xdotool search --onlyvisible --name '^quillo$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no quillo window"
  local said=no
  grep -q "no D-Bus session bus with a Secret Service here" "$work/run.log" && said=yes
  [ "$said" = "$notice" ] || fail "the notice of a keyring of its own: expected $notice, got $said"

  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
  type_into() {
    click "$1" "$2"
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 20 "$3"
  }

  # The consent dialog's "Agree and continue", once the splash has made way for it.
  for _ in $(seq 1 60); do
    running
    grep -q '"quillo.privacy_consent_accepted": true' "$preferences" 2>/dev/null && break
    click 640 542
    sleep 1
  done
  grep -q '"quillo.privacy_consent_accepted": true' "$preferences" 2>/dev/null || fail "the consent was not reached or not taken"

  # The company code: the organization's document is read as it is typed.
  seen() { admin GET /__admin/traffic | grep -q "$1"; }
  # Up to `tries` times: the step, then up to 3 s for `evidence` in the traffic.
  until_seen() {
    local evidence=$1 tries=$2
    shift 2
    for _ in $(seq 1 "$tries"); do
      running
      seen "$evidence" && return 0
      "$@"
      for _ in $(seq 1 15); do seen "$evidence" && return 0; sleep 0.2; done
    done
    seen "$evidence"
  }
  until_seen '"GET /t/demo.json"' 5 type_into 640 250 demo || fail "the company code was not looked up"
  # "Continue" opens the sign-in page, which loads the country list.
  until_seen '"GET /api/auth/countries"' 10 click 640 647 || fail "the sign-in page did not open"

  # The demo account, then "Log in": signed in, the app opens its socket.
  sign_in() {
    type_into 684 330 13800138000
    type_into 643 398 demo1234
    click 640 466
  }
  until_seen '"POST /api/auth/login"' 5 sign_in || fail "the sign-in was not sent"
  for _ in $(seq 1 50); do
    running
    seen '"upgrades":[1-9]' && break
    sleep 0.2
  done
  seen '"upgrades":[1-9]' || fail "signed in, the app opened no socket"
  grep -q "keychain_error" "$work/run.log" && fail "the secure store failed"

  # Ended, scripts/run takes down what it started: the window, the server,
  # the private bus and its keyring daemon.
  kill -TERM -- "-$run_pid"
  for _ in $(seq 1 100); do pgrep -g "$run_pid" >/dev/null || break; sleep 0.1; done
  if pgrep -g "$run_pid" >/dev/null; then
    ps -o pid,cmd -g "$run_pid"
    fail "processes of the run were left"
  fi
  echo "PASS ($case_name): consent taken, company code looked up, signed in, socket open"
  stop_run
}

run_case no-bus none yes
run_case desktop-keyring secret-service no
