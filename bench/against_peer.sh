#!/usr/bin/env bash
# The screen saver beside another GL screen-saver program that draws a
# textured planet, both as the daemon runs them, on one private Xvfb of
# 1280x720x24 with Mesa's software GL, in one run:
#
#   - exec to the first frame on the screen (median of 3 starts), in `--root`;
#   - over SECONDS (after 5 s to settle): whole-process CPU seconds per wall
#     second, frames shown per second, CPU milliseconds per frame and the peak
#     resident memory (VmHWM), in `--root` (and, for this saver, in its own
#     `--fullscreen` window), and in a 96x96 window handed over in
#     XSCREENSAVER_WINDOW, where fragments cost almost nothing and what is
#     left is calls, vertices and state;
#   - GL calls a frame in `--root`, frames 3 to 12 counted by apitrace up to
#     each swap of the buffers.
#
#   bench/against_peer.sh [SECONDS] [BUILD_DIR] [PEER]
#       (default: 20 build /usr/libexec/xscreensaver/glplanet)
#
# The default peer is Debian's xscreensaver-gl-extra, installed with apt-get
# when missing (as apitrace is); it runs with its own defaults and textures.
# Frames are counted by bench/swap_counter.c, preloaded into both programs;
# nothing in either program measures itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=$(cd "${2:-$root/build}" && pwd)
peer=${3:-/usr/libexec/xscreensaver/glplanet}
settle=5
size=1280x720
small=96x96
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "$0: SECONDS must be a positive number" >&2; exit 2; }
source "$root/bench/xvfb_common.sh"
need_build
[ -x "$bin/hold_window" ] || { echo "$0: $bin/hold_window is missing: build first (cmake --build $build)" >&2; exit 2; }

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
[ -x "$peer" ] || [ "$peer" != /usr/libexec/xscreensaver/glplanet ] || missing+=(xscreensaver-gl-extra)
command -v apitrace >/dev/null || missing+=(apitrace)
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
[ -x "$peer" ] || { echo "$0: the peer $peer is missing" >&2; exit 2; }
export LIBGL_ALWAYS_SOFTWARE=1

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ); $(nproc) cores; this version $(git -C "$root" rev-parse --short HEAD);" \
  "peer $peer ($(dpkg-query -W -f='${Package} ${Version}' xscreensaver-gl-extra 2>/dev/null || echo unpackaged))"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
home="$work/home"
install_saver "$home"
start_xvfb "$size"
"$bin/hold_window" "$small" >"$work/small_window" &
started_pids+=("$!")
for _ in $(seq 100); do
  [ -s "$work/small_window" ] && break
  sleep 0.1
done
small_window=$(head -n 1 "$work/small_window")
[ -n "$small_window" ] || { echo "$0: the ${small} window did not show" >&2; exit 1; }

# The program and its arguments for a run (command), with the GL interface it
# draws through and the call that ends its frames: "velmora" or "peer", then
# the mode (root, fullscreen, small).
program_for() {
  local who=$1 mode=$2
  case "$who" in
    velmora) command=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" "$home/.local/bin/Velmora.scr")
      gl_api=gl frame_end=glXSwapBuffers ;;
    # Debian's build of the peer draws through EGL.
    peer) command=(env HOME="$home" "$peer") gl_api=egl frame_end=eglSwapBuffers ;;
  esac
  case "$mode" in
    root) command+=(--root) ;;
    fullscreen) command+=(--fullscreen) ;;
    small) command=(env XSCREENSAVER_WINDOW="$small_window" "${command[@]}" --root) ;;
  esac
}

# "fewest..most" GL calls a frame over frames 3 to 12, and the most called.
gl_calls() {
  local trace=$work/trace.trace counted fewest most
  rm -f "$trace"
  # timeout ends the whole process group: the tracer and the program it runs.
  timeout $((settle + 3)) apitrace trace --api "$gl_api" --output "$trace" "${command[@]}" >"$work/trace.log" 2>&1 || true
  counted=$(apitrace dump --call-nos=yes "$trace" 2>/dev/null |
    awk -v first=3 -v last=12 -v frame_end="$frame_end" -f "$root/bench/frame_calls.awk") ||
    { echo "n/a ($counted)"; return; }
  read -r fewest most _ top <<<"$counted"
  echo "$fewest..$most ($top)"
}

printf '%-8s %-11s %12s %9s %13s %10s %14s\n' program mode "CPU s per s" frames/s "CPU ms/frame" "VmHWM MB" "first frame s"
for who in velmora peer; do
  modes=(root small)
  [ "$who" = velmora ] && modes=(root fullscreen small)
  for mode in "${modes[@]}"; do
    program_for "$who" "$mode"
    start=-
    [ "$mode" = small ] || start=$(median_first_frame "${command[@]}")
    read -r cpu fps per_frame peak <<<"$(measure_steady_run "${command[@]}")"
    printf '%-8s %-11s %12s %9s %13s %10s %14s\n' "$who" "$mode" "$cpu" "$fps" "$per_frame" "$peak" "$start"
  done
done

echo "GL calls a frame in --root (frames 3 to 12; apitrace $(dpkg-query -W -f='${Version}' apitrace 2>/dev/null)):"
for who in velmora peer; do
  program_for "$who" root
  echo "  $who: $(gl_calls)"
done
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
