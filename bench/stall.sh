#!/usr/bin/env bash
# The window's longest stall while the device control opens and closes hostile media,
# against ordinary files in the same run: a 1 ms timer on the window's thread
# (bench_stall). Goals: Close at most 100 ms for every input; Open at most its 2 s
# bound for every input, and ordinary files as fast as before (their figures are the
# reference the hostile ones are printed against).
# Hostile inputs: damaged MIDI (a track length of 0xFFFFFFFF, which crashed GStreamer's
# parser; an endless running status, which made it spin), a padded 8-bit WAV, a program
# stream whose pack header is followed by 512 MB of nothing (a container that is slow
# to give up), and damaged copies of a MOV and an AVI.
# Usage: bench/stall.sh [build-dir] [rounds] [damaged-videos]
#   (needs Xvfb, gstreamer1.0-tools, python3)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
rounds=${2:-3}
damaged=${3:-40}
tool=$build/bench/bench_stall
[ -x "$tool" ] || { echo "$tool is missing: build first" >&2; exit 2; }

source "$(dirname "$0")/common.sh"

start_xvfb
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work"
# The shipped configuration: sound goes to the desktop's output (a capture sink would
# add the wait that completes its file at Close).
unset FENNORA_AUDIO_SINK

media=$work/media
mkdir -p "$media/ordinary" "$media/hostile"
for kind in avi mov; do
  mux=$([ "$kind" = avi ] && echo avimux || echo qtmux)
  gst-launch-1.0 -q videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 \
    ! videoconvert ! jpegenc ! "$mux" ! filesink location="$media/ordinary/clip.$kind"
done
python3 - "$media" "$damaged" <<'PY'
import math, os, random, struct, sys
media, damaged = sys.argv[1], int(sys.argv[2])
def vlq(n):
    b = [n & 0x7f]; n >>= 7
    while n: b.insert(0, (n & 0x7f) | 0x80); n >>= 7
    return bytes(b)
def smf(events):
    return b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(events)) + events
ev = b''
for i in range(8):
    note = (60, 64, 67, 72)[i % 4]
    ev += vlq(0) + bytes([0x90, note, 100]) + vlq(480) + bytes([0x80, note, 0])
ev += b'\x00\xff\x2f\x00'
open(media + '/ordinary/song.mid', 'wb').write(smf(ev))
crash = bytearray(smf(ev)); crash[18:22] = b'\xff\xff\xff\xff'
open(media + '/hostile/length-past-end.mid', 'wb').write(crash)
open(media + '/hostile/endless-running-status.mid', 'wb').write(smf(b'\x00\x3c\x40' * 20))
def wav(bits, frames, rate=11025):
    width = bits // 8
    data = b''.join(
        (int(128 + 100 * math.sin(2 * math.pi * 440 * i / rate)) & 0xff).to_bytes(1, 'little') if bits == 8 else
        int(16000 * math.sin(2 * math.pi * 440 * i / rate)).to_bytes(width, 'little', signed=True)
        for i in range(frames))
    pad = b'\0' if len(data) % 2 else b''
    body = (b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * width, width, bits) +
            b'data' + struct.pack('<I', len(data)) + data + pad)
    return b'RIFF' + struct.pack('<I', len(body)) + body
open(media + '/ordinary/ding.wav', 'wb').write(wav(16, 22050))
open(media + '/hostile/padded-8-bit.wav', 'wb').write(wav(8, 22051))
with open(media + '/hostile/empty-program-stream.mpg', 'wb') as f:
    f.write(b'\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8')
    f.truncate(512 * 1024 * 1024)
random.seed(17)
for kind in ('mov', 'avi'):
    seed = open(media + '/ordinary/clip.' + kind, 'rb').read()
    for n in range(damaged // 2):
        b = bytearray(seed)
        for _ in range(random.randint(1, 6)):
            at = random.randrange(len(b)) if random.random() < 0.5 else random.randrange(min(len(b), 2048))
            r = random.random()
            if r < 0.4:
                b[at] ^= 1 << random.randrange(8)
            elif r < 0.7:
                b[at:at + 4] = random.choice([b'\xff\xff\xff\xff', b'\x00\x00\x00\x00', b'\x7f\xff\xff\xff',
                                              b'\x00\x00\x00\x01'])
            elif r < 0.85:
                del b[at:at + random.randint(1, 64)]
            else:
                b = b[:at]
        open('%s/hostile/damaged-%03d.%s' % (media, n, kind), 'wb').write(bytes(b))
PY

echo "== longest stall of the window's thread, ms (median of $rounds rounds)"
for _ in $(seq "$rounds"); do
  "$tool" "$media"/ordinary/* "$media"/hostile/* >>"$work/runs"
done
python3 - "$work/runs" "$media/" <<'PY'
import statistics, sys
runs, prefix = sys.argv[1], sys.argv[2]
opens, closes, outcomes = {}, {}, {}
for line in open(runs):
    words = line.split()
    name = words[0][len(prefix):]
    opens.setdefault(name, []).append(float(words[2]))
    closes.setdefault(name, []).append(float(words[4]))
    outcomes[name] = ' '.join(words[5:])
o = {n: statistics.median(v) for n, v in opens.items()}
c = {n: statistics.median(v) for n, v in closes.items()}
for name in sorted(o):
    if '/damaged-' not in name:
        print('%-42s open %8.1f  close %6.1f  %s' % (name, o[name], c[name], outcomes[name]))
damaged = [n for n in o if '/damaged-' in n]
if damaged:
    played = sum(1 for n in damaged if outcomes[n] == 'played')
    print('%-42s open %8.1f  close %6.1f  (longest; %d of them played)' % (
        'hostile/damaged videos (%d)' % len(damaged), max(o[n] for n in damaged),
        max(c[n] for n in damaged), played))
ordinary = [n for n in o if n.startswith('ordinary/')]
hostile = [n for n in o if n.startswith('hostile/')]
ro, rc = max(o[n] for n in ordinary), max(c[n] for n in ordinary)
ho = max(hostile, key=lambda n: o[n])
hc = max(hostile, key=lambda n: c[n])
print('ordinary files: longest open %.1f ms, longest close %.1f ms (the reference)' % (ro, rc))
print('hostile files: longest open %.1f ms (%s) = %.2f x the 2 s bound, %.1f x the ordinary open: %s' % (
    o[ho], ho, o[ho] / 2000, o[ho] / ro, 'ok' if o[ho] <= 2000 * 1.05 else 'OVER GOAL'))
print('hostile files: longest close %.1f ms (%s) = %.2f x the 100 ms goal, %.1f x the ordinary close: %s' % (
    c[hc], hc, c[hc] / 100, c[hc] / max(rc, 0.1), 'ok' if c[hc] <= 100 else 'OVER GOAL'))
PY
