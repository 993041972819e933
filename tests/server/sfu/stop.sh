#!/usr/bin/env bash
# Stops the SFU that start.sh recorded in STATE_DIR/sfu.json, if any.
# Usage: stop.sh STATE_DIR
set -euo pipefail

state_dir=${1:?usage: stop.sh STATE_DIR}
state_file=$state_dir/sfu.json
[ -f "$state_file" ] || exit 0

pid=$(sed -n 's/.*"pid":\([0-9][0-9]*\).*/\1/p' "$state_file")
# The file may outlive its SFU and the pid be reused, so only a process that
# runs the SFU's server.js is ever signalled.
if [ -n "$pid" ] && ps -p "$pid" -o args= 2>/dev/null | grep -q 'sfu/server\.js'; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        case $(ps -p "$pid" -o stat= 2>/dev/null) in '' | Z*) break ;; esac
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
fi
rm -f "$state_file"
