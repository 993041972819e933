#!/usr/bin/env bash
# Starts the reference server in the background and returns once it listens.
# Usage: start.sh STATE_DIR   (writes STATE_DIR/server.json and STATE_DIR/server.log)
set -euo pipefail

state_dir=${1:?usage: start.sh STATE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
node=${NODE:-node}
state_file=$state_dir/server.json
log=$state_dir/server.log

mkdir -p "$state_dir"
# A server left over from an interrupted run would otherwise be reported as ours.
"$here/stop.sh" "$state_dir"

if [ ! -d "$here/node_modules" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
fi

# The SFU's start script, run first, leaves its address and keys here.
sfu_args=()
if [ -f "$state_dir/sfu.json" ]; then
    sfu_args=(--sfu-file "$state_dir/sfu.json")
fi

nohup "$node" "$here/server.js" --port 0 --host 127.0.0.1 --state-file "$state_file" "${sfu_args[@]}" \
    </dev/null >"$log" 2>&1 &
pid=$!

for _ in $(seq 150); do
    if [ -f "$state_file" ]; then
        cat "$state_file"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

echo "reference server did not come up; its log:" >&2
cat "$log" >&2
kill "$pid" 2>/dev/null || true
exit 1
