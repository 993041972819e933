#!/usr/bin/env bash
# Starts the test SFU in the background and returns once it listens.
# Usage: start.sh STATE_DIR   (writes STATE_DIR/sfu.json and STATE_DIR/sfu.log)
set -euo pipefail

state_dir=${1:?usage: start.sh STATE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
node=${NODE:-node}
state_file=$state_dir/sfu.json
log=$state_dir/sfu.log

mkdir -p "$state_dir"
# An SFU left over from an interrupted run would otherwise be reported as ours.
"$here/stop.sh" "$state_dir"

if [ ! -d "$here/node_modules" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
fi

nohup "$node" "$here/server.js" --port 0 --host 127.0.0.1 --state-file "$state_file" \
    </dev/null >"$log" 2>&1 &
pid=$!

for _ in $(seq 150); do
    if [ -f "$state_file" ]; then
        # The file holds the secret: only its address is shown.
        sed -n 's/.*"url":"\([^"]*\)".*/SFU listening on \1/p' "$state_file"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

echo "test SFU did not come up; its log:" >&2
cat "$log" >&2
kill "$pid" 2>/dev/null || true
exit 1
