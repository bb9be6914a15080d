#!/usr/bin/env bash
# The scene drawn FRAMES times (default 100 000) on the offscreen host by
# bench/soak.cpp, the clock moving 17 minutes on before every frame, with the
# saver's own textures: `setup_velmora --unattended` installs them into a home
# folder of its own first, as `make run` does. TZ is Europe/Berlin, whose
# summer time begins and ends within the span. Prints soak_run's table and
# ends with its status: 0 when memory, files, display lists and textures
# stayed flat from frame 1 000 to the end.
#
#   bench/soak_offscreen.sh [BUILD_DIR] [FRAMES]      (default: build 100000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-100000}
[[ "$frames" =~ ^[1-9][0-9]*$ ]] || { echo "$0: FRAMES must be a positive number" >&2; exit 2; }
source "$root/bench/xvfb_common.sh"
need_build
[ -x "$bin/soak_run" ] || { echo "$0: $bin/soak_run is missing: build first (cmake --build $build)" >&2; exit 2; }

echo "Date: $(date -u +%Y-%m-%dT%H:%MZ); $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
install_saver "$work/home"
cd "$work/home"
env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" TZ=Europe/Berlin \
  "$bin/soak_run" --frames "$frames"
