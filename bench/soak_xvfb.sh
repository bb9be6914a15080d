#!/usr/bin/env bash
# The real screen saver left running: `Velmora.scr --window`, installed by
# `setup_velmora --unattended` into a home folder of its own, its window
# resized to 1280x720 on a private Xvfb (1280x720x24, Mesa's software GL),
# for MINUTES minutes (default 30). Every minute it prints the saver's
# resident size, its CPU time and the frames it has shown (counted by
# bench/swap_counter.c, preloaded), and at the end the growth of the
# resident size from the first minute's sample to the last and the peak.
# Exit status 0 when that growth is under 1 MB and the saver still draws;
# 1 otherwise.
#
#   bench/soak_xvfb.sh [BUILD_DIR] [MINUTES]        (default: build 30)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
minutes=${2:-30}
size=1280x720
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "$0: MINUTES must be a positive number" >&2; exit 2; }
source "$root/bench/xvfb_common.sh"
need_build
export LIBGL_ALWAYS_SOFTWARE=1

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ); $(nproc) cores; $minutes minutes at $size"
install_saver "$work/home"
saver_in "$work/home"
start_xvfb "$size"
start_counted "$work/saver" "${saver_window[@]}"
wait_first_frame "$work/saver" "$started_pid"
"$bin/resize_window" Velmora "$size"

printf '%6s %12s %10s %12s %9s %9s %8s\n' minute "resident kB" "CPU s" "CPU s per s" frames "frames/s" load
first_kb=
last_ticks=$(cpu_ticks "$started_pid") last_frames=$(frames_of "$work/saver") drawing=yes
for minute in $(seq "$minutes"); do
  sleep 60
  if ! kill -0 "$started_pid" 2>/dev/null; then
    echo "the saver ended after $minute minutes; its output:"
    cat "$work/saver.out"
    exit 1
  fi
  kb=$(status_kb "$started_pid" VmRSS) ticks=$(cpu_ticks "$started_pid") frames=$(frames_of "$work/saver")
  [ -n "$first_kb" ] || first_kb=$kb
  [ "$frames" -gt "$last_frames" ] || drawing=no
  printf '%6d %12d %10s %12s %9d %9s %8s\n' "$minute" "$kb" "$(ratio "$ticks" "$clock_ticks" %.1f)" \
    "$(ratio "$((ticks - last_ticks))" "$((60 * clock_ticks))")" "$frames" "$(ratio "$((frames - last_frames))" 60 %.1f)" \
    "$(cut -d' ' -f1 /proc/loadavg)"
  last_ticks=$ticks last_frames=$frames
done
peak_kb=$(status_kb "$started_pid" VmHWM)
stop_process "$started_pid"

growth_kb=$((kb - first_kb))
verdict=flat
[ $((growth_kb * 1024)) -lt 1000000 ] || verdict=GROWN
[ "$drawing" = yes ] || verdict="$verdict, but a minute passed without a frame"
echo "resident size from minute 1 to $minutes: $first_kb -> $kb kB ($growth_kb kB); peak $peak_kb kB: $verdict"
[ "$verdict" = flat ]
