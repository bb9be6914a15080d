#!/usr/bin/env bash
# The screen saver as a whole process on one Xvfb (1280x720x24, Mesa's
# software GL), with a reference workload measured in the same run:
#
#   - the install time of `setup_velmora --unattended` into a fresh home
#     (median of 5);
#   - the start-up from exec to the first frame on the screen, of the test
#     window (`Velmora.scr --window`, median of 5), and of velmora-snapshot
#     drawing one 1280x720 frame offscreen (median of 5);
#   - whole-process CPU seconds per wall second of `Velmora.scr --window`
#     resized to 1280x720, and of glxgears in a 1280x720 window, each over
#     SECONDS (default 60) after a few seconds to settle, their frames per
#     second and the X server's CPU meanwhile, and the ratios;
#   - the saver's peak resident memory (VmHWM) in that run.
#
#   bench/whole_process.sh [BUILD_DIR] [SECONDS]       (default: build 60)
#
# The reference is glxgears from Debian's mesa-utils (installed with apt-get
# when missing): a fixed, well-known software-GL workload. It draws as fast
# as it can, so its CPU per second is what a program that never waits
# costs; the CPU per frame compares the work of a frame. Frames are counted
# and the first one timed by bench/swap_counter.c, preloaded into both
# programs, which notes each glXSwapBuffers; nothing in the saver measures
# itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-60}
settle=5
size=1280x720
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$0: SECONDS must be a positive number" >&2; exit 2; }
source "$root/bench/xvfb_common.sh"
need_build

if ! command -v glxgears >/dev/null; then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends mesa-utils >/dev/null
fi
export LIBGL_ALWAYS_SOFTWARE=1

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ); $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- install time
installs=()
for i in 1 2 3 4 5; do
  start=$EPOCHREALTIME
  install_saver "$work/home$i"
  installs+=("$(seconds_since "$start")")
done
install_median=$(printf '%s\n' "${installs[@]}" | median)
echo "Install (setup_velmora --unattended, fresh home), s: ${installs[*]}; median $install_median"

home="$work/home5"
saver_in "$home"
start_xvfb "$size"
echo "GL: $(glxinfo -B 2>/dev/null | awk -F': ' '/OpenGL renderer string/ { print $2 }')"

# --- start-up to the first frame
startups=()
for i in 1 2 3 4 5; do
  start_counted "$work/startup$i" "${saver_window[@]}"
  wait_first_frame "$work/startup$i" "$started_pid"
  startups+=("$(seconds_to_first_frame "$work/startup$i")")
  stop_process "$started_pid"
done
startup_median=$(printf '%s\n' "${startups[@]}" | median)
echo "Start-up to the first frame (Velmora.scr --window), s: ${startups[*]}; median $startup_median"

snapshots=()
for i in 1 2 3 4 5; do
  start=$EPOCHREALTIME
  env -u XDG_CONFIG_HOME HOME="$home" "$bin/velmora-snapshot" --out "$work/snapshot.png" --size "$size" --frames 1
  snapshots+=("$(seconds_since "$start")")
done
snapshot_median=$(printf '%s\n' "${snapshots[@]}" | median)
echo "velmora-snapshot --frames 1 --size $size (offscreen, to the PNG written), s: ${snapshots[*]}; median $snapshot_median"

# --- CPU per second; sets cpu_per_second, x_cpu_per_second, frames_per_second, peak_kb
measure_cpu() {
  local counter=$1 pid=$2 ticks0 xticks0 frames0 t0 ticks1 xticks1 frames1 t1
  sleep "$settle"
  ticks0=$(cpu_ticks "$pid"); xticks0=$(cpu_ticks "$xvfb_pid"); frames0=$(frames_of "$counter"); t0=$EPOCHREALTIME
  sleep "$seconds"
  ticks1=$(cpu_ticks "$pid"); xticks1=$(cpu_ticks "$xvfb_pid"); frames1=$(frames_of "$counter"); t1=$EPOCHREALTIME
  local wall wall_ticks
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  wall_ticks=$(awk -v w="$wall" -v t="$clock_ticks" 'BEGIN { print w * t }')
  cpu_per_second=$(ratio "$((ticks1 - ticks0))" "$wall_ticks")
  x_cpu_per_second=$(ratio "$((xticks1 - xticks0))" "$wall_ticks")
  frames_per_second=$(ratio "$((frames1 - frames0))" "$wall" %.1f)
  peak_kb=$(status_kb "$pid" VmHWM)
}

start_counted "$work/saver" "${saver_window[@]}"
wait_first_frame "$work/saver" "$started_pid"
"$bin/resize_window" Velmora "$size"
measure_cpu "$work/saver" "$started_pid"
saver_cpu=$cpu_per_second saver_x=$x_cpu_per_second saver_fps=$frames_per_second saver_peak=$peak_kb
stop_process "$started_pid"

start_counted "$work/gears" glxgears -geometry "$size"
wait_first_frame "$work/gears" "$started_pid"
measure_cpu "$work/gears" "$started_pid"
gears_cpu=$cpu_per_second gears_x=$x_cpu_per_second gears_fps=$frames_per_second gears_peak=$peak_kb
stop_process "$started_pid"

per_frame() { awk -v c="$1" -v f="$2" 'BEGIN { if (f == 0) print "n/a"; else printf "%.1f", 1000 * c / f }'; }
saver_frame=$(per_frame "$saver_cpu" "$saver_fps")
gears_frame=$(per_frame "$gears_cpu" "$gears_fps")
echo
echo "Over $seconds s at $size (after $settle s to settle):"
printf '%-26s %12s %12s %10s %14s %12s\n' program "CPU s per s" "Xvfb s per s" "frames/s" "CPU ms/frame" "VmHWM kB"
printf '%-26s %12s %12s %10s %14s %12s\n' "Velmora.scr --window" "$saver_cpu" "$saver_x" "$saver_fps" "$saver_frame" "$saver_peak"
printf '%-26s %12s %12s %10s %14s %12s\n' "glxgears (reference)" "$gears_cpu" "$gears_x" "$gears_fps" "$gears_frame" "$gears_peak"
echo "Ratio saver / reference: CPU per second $(ratio "$saver_cpu" "$gears_cpu" %.2f), CPU per frame $(ratio "$saver_frame" "$gears_frame" %.1f)"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
