#!/usr/bin/env bash
# The screen saver of this version and of an earlier commit, as the daemon
# runs it (`--root`) and in its own full-screen window (`--fullscreen`), on
# one private Xvfb of 1280x720x24 with Mesa's software GL, in one run:
#
#   - exec to the first frame on the screen (median of 3 starts);
#   - over SECONDS (after 5 s to settle): whole-process CPU seconds per wall
#     second, frames shown per second, CPU milliseconds per frame;
#   - the peak resident memory (VmHWM) of that run;
#   - the CPU seconds `Velmora.scr --config` spends until its dialog is shown
#     (median of 3, the versions taking turns).
#
#   bench/modes_against_base.sh [BASE_COMMIT] [SECONDS] [BUILD_DIR]     (default: eabbda8 20 build)
#
# Both programs read the same settings and textures, installed into a home of
# their own by this version's setup_velmora. The earlier commit's Velmora.scr
# is built in a worktree (bench/base_build.sh). Frames are counted by
# bench/swap_counter.c, preloaded; nothing in the saver measures itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-eabbda8}
seconds=${2:-20}
build=$(cd "${3:-$root/build}" && pwd)
settle=5
size=1280x720
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$0: SECONDS must be a positive number" >&2; exit 2; }
source "$root/bench/xvfb_common.sh"
source "$root/bench/base_build.sh"
need_build
build_base "$base" velmora
export LIBGL_ALWAYS_SOFTWARE=1

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ); $(nproc) cores; this version $(git -C "$root" rev-parse --short HEAD), base $base"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
home="$work/home"
install_saver "$home"
start_xvfb "$size"

printf '%-8s %-13s %12s %9s %13s %10s %14s\n' version mode "CPU s per s" frames/s "CPU ms/frame" "VmHWM MB" "first frame s"
for version in this base; do
  program="$bin/Velmora.scr"
  [ "$version" = base ] && program="$base_bin/Velmora.scr"
  for mode in --root --fullscreen; do
    saver=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" "$program" "$mode")
    startup=$(median_first_frame "${saver[@]}")
    read -r cpu fps per_frame peak_mb <<<"$(measure_steady_run "${saver[@]}")"
    printf '%-8s %-13s %12s %9s %13s %10s %14s\n' "$version" "$mode" "$cpu" "$fps" "$per_frame" \
      "$peak_mb" "$startup"
  done
done

# The configuration dialog: CPU seconds from exec until it is shown and idle
# (its window mapped and the process's CPU time still for 0.3 s).
dialog_cpu() {
  local program=$1 pid ticks previous still=0
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" "$program" --config >"$work/dialog.out" 2>&1 &
  pid=$!
  started_pids+=("$pid")
  for _ in $(seq 600); do
    xwininfo -root -tree 2>/dev/null | grep -q '" Velmora": ("Velmora.scr"' && break
    sleep 0.05
  done
  previous=-1
  while [ "$still" -lt 3 ]; do
    sleep 0.1
    ticks=$(cpu_ticks "$pid")
    if [ "$ticks" = "$previous" ]; then still=$((still + 1)); else still=0; fi
    previous=$ticks
  done
  stop_process "$pid"
  ratio "$ticks" "$clock_ticks" %.2f
}
# Three of each, taking turns, and their medians: the first dialog on a fresh
# X server and home costs about 0.1 s more, whichever version shows it.
this_dialog=()
base_dialog=()
for _ in 1 2 3; do
  this_dialog+=("$(dialog_cpu "$bin/Velmora.scr")")
  base_dialog+=("$(dialog_cpu "$base_bin/Velmora.scr")")
done
echo "Configuration dialog, CPU s until shown and idle (median of 3, taking turns):" \
  "this $(printf '%s\n' "${this_dialog[@]}" | median) (${this_dialog[*]})," \
  "base $(printf '%s\n' "${base_dialog[@]}" | median) (${base_dialog[*]})"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
