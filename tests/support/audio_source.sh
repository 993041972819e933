#!/usr/bin/env bash
# A private PulseAudio server with a sine-wave microphone and a null speaker,
# so that recording and playback tests have real audio devices on a machine
# without any (CI, containers). The tests reach it through PULSE_SERVER; the
# user's own sound server, if any, is never touched.
# Usage: audio_source.sh start|stop STATE_DIR
#   (start writes STATE_DIR/pulse/native, the socket, and STATE_DIR/pulse/pid)
set -euo pipefail

action=${1:?usage: audio_source.sh start|stop STATE_DIR}
state_dir=${2:?usage: audio_source.sh start|stop STATE_DIR}
dir=$state_dir/pulse
pid_file=$dir/pid

stop() {
    [ -f "$pid_file" ] || return 0
    pid=$(cat "$pid_file")
    # The file may outlive its server and the pid be reused: only a
    # pulseaudio process is ever signalled.
    if [ -n "$pid" ] && ps -p "$pid" -o comm= 2>/dev/null | grep -q '^pulseaudio'; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            case $(ps -p "$pid" -o stat= 2>/dev/null) in '' | Z*) break ;; esac
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pid_file"
}

case "$action" in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: audio_source.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac

if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "pulseaudio is not installed (scripts/setup installs it)" >&2
    exit 1
fi
stop
rm -rf "$dir"
mkdir -p "$dir/home" "$dir/run"
chmod 700 "$dir/run"
socket=$dir/native
# A Unix socket's path holds at most 107 bytes.
if [ ${#socket} -gt 100 ]; then
    echo "the audio server's socket path is too long: $socket" >&2
    exit 1
fi

# -n: no configuration files, only the modules named here. A sine wave plays
# into the null speaker, and the microphone is its monitor remapped into a
# source of its own (device lists leave monitors out): the null speaker runs
# on the system clock, so the microphone delivers in real time, which
# PulseAudio's own sine source does not.
HOME=$dir/home XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/home nohup pulseaudio -n \
    --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
    --load="module-null-sink sink_name=quillo_test_speaker" \
    --load="module-sine sink=quillo_test_speaker frequency=440" \
    --load="module-remap-source master=quillo_test_speaker.monitor source_name=quillo_test_microphone" \
    </dev/null >"$dir/pulse.log" 2>&1 &
pid=$!
echo "$pid" >"$pid_file"

for _ in $(seq 100); do
    if PULSE_SERVER=unix:$socket pactl set-default-source quillo_test_microphone >/dev/null 2>&1; then
        PULSE_SERVER=unix:$socket pactl set-default-sink quillo_test_speaker
        echo "audio server at unix:$socket"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

echo "the audio server did not come up; its log:" >&2
cat "$dir/pulse.log" >&2
stop
exit 1
