#!/usr/bin/env bash
# Playback costs, each against a reference measured in the same run:
#  1. idle processor time of the main window over 10 s: as shipped (a bar polled only
#     while its device moves), and with the three progress timers ticking for ever,
#     each against the same build with the timers stopped. Goal: < 0.5 % of a core more.
#  2. Open to the first audio sample of a MIDI and a WAV file: the device control
#     against a bare in-process playbin to the same sink. Goal: ratio <= 1.2.
#  3. processor time while a 320 x 240 video plays for 30 s: Fennora (video on the
#     command line) against gst-launch-1.0 playbin with ximagesink. Goal: ratio <= 1.5.
# Usage: bench/playback.sh [build-dir] [rounds]   (needs Xvfb, gstreamer1.0-tools, gstreamer1.0-x)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
rounds=${2:-5}
for tool in "$build/fennora" "$build/bench/bench_playback_idle" "$build/bench/bench_playback_first_sample"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first" >&2; exit 2; }
done

source "$(dirname "$0")/common.sh"

start_xvfb
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work"


echo "== 1. idle main window, 10 s, $rounds rounds"
for _ in $(seq "$rounds"); do
  for mode in stopped shipped polling; do
    "$build/bench/bench_playback_idle" "$mode" 10 | awk '{ print $2 }' >>"$work/idle-$mode"
  done
done
stopped=$(median <"$work/idle-stopped")
for mode in shipped polling; do
  m=$(median <"$work/idle-$mode")
  awk -v m="$m" -v s="$stopped" -v mode="$mode" 'BEGIN {
    printf "%-8s median %.3f %% of a core, timers stopped %.3f %%: %+.3f %% (goal < 0.5) %s\n",
      mode, m, s, m - s, (m - s < 0.5 ? "ok" : "OVER GOAL") }'
done

echo "== 2. Open to first audio sample, $((rounds * 3)) runs each"
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def vlq(n):
    b = [n & 0x7f]; n >>= 7
    while n: b.insert(0, (n & 0x7f) | 0x80); n >>= 7
    return bytes(b)
ev = b''
for i in range(8):
    note = (60, 64, 67, 72)[i % 4]
    ev += vlq(0) + bytes([0x90, note, 100]) + vlq(480) + bytes([0x80, note, 0])
ev += vlq(0) + b'\xff\x2f\x00'
open(work + '/song.mid', 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(ev)) + ev)
PY
sox -n -r 44100 -c 2 -b 16 "$work/ding.wav" synth 3 sine 440 vol 0.5
for file in song.mid ding.wav; do
  "$build/bench/bench_playback_first_sample" "$work/$file" $((rounds * 3))
done

echo "== 3. a 320 x 240 video playing, 30 s, $rounds rounds"
gst-launch-1.0 -q videotestsrc pattern=ball num-buffers=900 ! video/x-raw,width=320,height=240,framerate=25/1 \
  ! videoconvert ! jpegenc ! avimux ! filesink location="$work/clip.avi"
ticks=$(getconf CLK_TCK)
# Processor seconds a process uses from 2 s after its start for 30 s.
cpu_of() {
  "$@" >/dev/null 2>&1 &
  local pid=$! a b
  sleep 2
  a=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep 30
  b=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v t="$ticks" 'BEGIN { printf "%.3f\n", (b - a) / t }'
}
uri="file://$work/clip.avi"
for _ in $(seq "$rounds"); do
  cpu_of env FENNORA_AUDIO_SINK="fakesink sync=true" "$build/fennora" "$work/clip.avi" >>"$work/video-fennora"
  cpu_of gst-launch-1.0 -q playbin uri="$uri" video-sink=ximagesink audio-sink="fakesink sync=true" >>"$work/video-gst"
done
f=$(median <"$work/video-fennora")
g=$(median <"$work/video-gst")
awk -v f="$f" -v g="$g" 'BEGIN {
  printf "Fennora median %.2f s of processor in 30 s (%.2f %% of a core), gst-launch ximagesink %.2f s (%.2f %%): ratio %.2f (goal <= 1.5) %s\n",
    f, f / 30 * 100, g, g / 30 * 100, f / g, (f / g <= 1.5 ? "ok" : "OVER GOAL") }'
