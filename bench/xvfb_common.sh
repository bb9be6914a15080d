# shellcheck shell=bash disable=SC2034  # (the variables set here are read by the scripts that source it)
# Shared by the whole-process scripts (soak_offscreen.sh, soak_xvfb.sh,
# whole_process.sh), sourced by them: a private Xvfb, the saver installed into
# a home folder of its own, programs started with the swap counter preloaded,
# and what /proc says about them. Everything lives in $work, which the
# caller's exit removes.

: "${build:?the build folder}"
bin="$build/bin"
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
xvfb_pid=
started_pids=()
clock_ticks=$(getconf CLK_TCK)

cleanup() {
  local pid
  for pid in "${started_pids[@]}" $xvfb_pid; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

need_build() {
  local file
  for file in setup_velmora resize_window libswap_counter.so; do
    [ -e "$bin/$file" ] || { echo "$0: $bin/$file is missing: build first (cmake --build $build)" >&2; exit 2; }
  done
}

# Starts Xvfb at WIDTHxHEIGHTx24 on a display number it picks itself and
# exports DISPLAY.
start_xvfb() {
  local size=$1 number=
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do
    number=$(head -n 1 "$work/display" 2>/dev/null || true)
    [ -n "$number" ] && break
    sleep 0.1
  done
  [ -n "$number" ] || { echo "$0: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
}

# setup_velmora --unattended into HOME=$1, as `make run` does: no display, so
# that it does not open the screen-saver settings of that stand-in home.
install_saver() {
  local home=$1
  mkdir -p "$home"
  env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" \
    "$bin/setup_velmora" --unattended --folder "$home/.local/share/Velmora 3D" >"$work/install.log" 2>&1 ||
    { echo "$0: the installation into $home failed:" >&2; cat "$work/install.log" >&2; exit 1; }
}

# The installed saver's test window, in HOME=$1 as it was installed there.
saver_in() {
  saver_window=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$1" "$1/.local/bin/Velmora.scr" --window)
}

# Starts "$@" with the swap counter writing to $1.frames; sets started_pid
# and started_at (bash's real-time clock just before the start, seconds).
start_counted() {
  local counter=$1
  shift
  rm -f "$counter"
  started_at=$EPOCHREALTIME
  LD_PRELOAD="$bin/libswap_counter.so" SWAP_COUNTER_FILE="$counter" "$@" >"$counter.out" 2>&1 &
  started_pid=$!
  started_pids+=("$started_pid")
}

# The counter's fields: frames shown, first and last swap (real-time ns).
counter_field() {
  local fields
  read -r -a fields 2>/dev/null <"$1" || { echo 0; return; }
  echo $((10#${fields[$2]}))
}
frames_of() { counter_field "$1" 0; }

# Waits (up to 60 s) until the first frame was shown; false when the program
# ended or never showed one.
wait_first_frame() {
  local counter=$1 pid=$2
  for _ in $(seq 600); do
    [ "$(frames_of "$counter")" -gt 0 ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$0: no frame shown by pid $pid; its output:" >&2
  cat "$counter.out" >&2
  return 1
}

# Seconds from started_at to the first swap.
seconds_to_first_frame() {
  awk -v start="$started_at" -v first="$(counter_field "$1" 1)" 'BEGIN { printf "%.3f", first / 1e9 - start }'
}

# User plus system CPU time of a process and all its threads, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat") || return 1
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# A line of /proc/PID/status in kB (VmRSS, VmHWM).
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# The median seconds from exec of "$@" to its first frame over 3 starts, each
# ended once its frame was shown (also when none is: these run in subshells,
# whose exit would not end the program).
median_first_frame() {
  local starts=() i
  for i in 1 2 3; do
    start_counted "$work/start$i" "$@"
    wait_first_frame "$work/start$i" "$started_pid" || { stop_process "$started_pid"; return 1; }
    starts+=("$(seconds_to_first_frame "$work/start$i")")
    stop_process "$started_pid"
  done
  printf '%s\n' "${starts[@]}" | median
}

# Starts "$@" with the swap counter, waits for its first frame, lets it settle
# for $settle seconds and then measures $seconds; prints "CPU-s-per-s
# frames-per-s CPU-ms-per-frame VmHWM-MB" and ends the program.
measure_steady_run() {
  local counter=$work/run ticks0 frames0 t0 ticks1 frames1 t1 peak_kb wall cpu fps
  start_counted "$counter" "$@"
  wait_first_frame "$counter" "$started_pid" || { stop_process "$started_pid"; return 1; }
  sleep "$settle"
  ticks0=$(cpu_ticks "$started_pid"); frames0=$(frames_of "$counter"); t0=$EPOCHREALTIME
  sleep "$seconds"
  ticks1=$(cpu_ticks "$started_pid"); frames1=$(frames_of "$counter"); t1=$EPOCHREALTIME
  peak_kb=$(status_kb "$started_pid" VmHWM)
  stop_process "$started_pid"
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  cpu=$(ratio "$((ticks1 - ticks0))" "$(awk -v w="$wall" -v t="$clock_ticks" 'BEGIN { print w * t }')")
  fps=$(ratio "$((frames1 - frames0))" "$wall" %.1f)
  echo "$cpu $fps $(awk -v c="$cpu" -v f="$fps" 'BEGIN { if (f == 0) print "n/a"; else printf "%.1f", 1000 * c / f }') $((peak_kb / 1024))"
}

# SIGTERM, as a screen-saver daemon ends its programs, then waits for the end.
stop_process() {
  kill -TERM "$1" 2>/dev/null || return 0
  wait "$1" 2>/dev/null || true
}

# Seconds of bash's real-time clock since $1 (an earlier $EPOCHREALTIME).
seconds_since() { awk -v start="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.3f", now - start }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" -v f="${3:-%.3f}" 'BEGIN { if (b == 0) print "n/a"; else printf f, a / b }'; }
