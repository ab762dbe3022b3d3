# Sourced by the benchmark scripts: a scratch folder removed on exit (with the private
# X server, if one was started), start_xvfb, and median.

work=$(mktemp -d)
xvfb_pid=""
bench_cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap bench_cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts clients;
# scanning lock files instead races with other Xvfbs starting on this machine.
start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && { DISPLAY=":$(tr -d '\n' <"$work/display")"; export DISPLAY; return; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
}

# The median of the arguments, or of the lines on standard input when there are none.
median() {
  if [ $# -gt 0 ]; then printf '%s\n' "$@"; else cat; fi | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
