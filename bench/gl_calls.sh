#!/usr/bin/env bash
# What a frame asks of the GL, counted rather than timed: velmora-snapshot
# renders the cases of bench/picture_cases.sh under `apitrace trace`, and the
# calls of frames FIRST to LAST are counted, a frame being every call up to
# and including the glFinish with which the offscreen host ends it. Frames 3
# to 12 by default: past the start-up and the first frame, which compile the
# display lists, and before the flare's first showing. With BASE_COMMIT, the
# velmora-snapshot of that commit (built in a worktree, bench/base_build.sh)
# is counted beside this version's.
#
#   bench/gl_calls.sh [BUILD_DIR] [BASE_COMMIT] [FIRST LAST]     (default: build, this version alone, 3 12)
#
# Prints, for each case and version, the fewest and the most calls a frame,
# and the functions called most in the frame with the most. apitrace is the
# Debian package of that name (`make bench` installs it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
base=${2:-}
first=${3:-3}
last=${4:-12}
bin="$build/bin"
[[ "$first" =~ ^[1-9][0-9]*$ && "$last" =~ ^[1-9][0-9]*$ && "$first" -le "$last" ]] ||
  { echo "$0: FIRST and LAST must be frame numbers from 1, FIRST not after LAST" >&2; exit 2; }
command -v apitrace >/dev/null || { echo "$0: apitrace is missing: make bench installs it" >&2; exit 2; }
for file in velmora-snapshot setup_velmora; do
  [ -x "$bin/$file" ] || { echo "$0: $bin/$file is missing: build first (cmake --build $build)" >&2; exit 2; }
done
versions=(this)
if [ -n "$base" ]; then
  source "$root/bench/base_build.sh"
  build_base "$base" velmora-snapshot
  versions+=(base)
fi

work=$(mktemp -d /tmp/velmora-gl-calls.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/bench/picture_cases.sh"
install_case_textures

echo "GL calls a frame, frames $first to $last; apitrace $(dpkg-query -W -f='${Version}' apitrace 2>/dev/null)"
printf '%-22s %-10s %-7s %15s   %s\n' case size version "calls a frame" "most called (in the frame with the most)"
for entry in "${cases[@]}"; do
  prepare_case "$entry" "$last"
  for version in "${versions[@]}"; do
    program="$bin/velmora-snapshot"
    [ "$version" = base ] && program="$base_bin/velmora-snapshot"
    trace="$work/$case_name-$version.trace"
    XDG_CONFIG_HOME="$case_config" TZ=UTC apitrace trace --api egl --output "$trace" \
      "$program" --out "$work/$case_name-$version.png" "${snapshot_options[@]}" >"$work/trace.log" 2>&1 ||
      { echo "$0: $version failed on $case_name:" >&2; cat "$work/trace.log" >&2; exit 1; }
    counted=$(apitrace dump --call-nos=yes "$trace" 2>/dev/null |
      awk -v first="$first" -v last="$last" -v frame_end=glFinish -f "$root/bench/frame_calls.awk") ||
      { echo "$0: $version on $case_name: $counted" >&2; exit 1; }
    read -r fewest most _ top <<<"$counted"
    range=$fewest
    [ "$most" != "$fewest" ] && range="$fewest..$most"
    printf '%-22s %-10s %-7s %15s   %s\n' "$case_name" "$case_size" "$version" "$range" "$top"
    rm -f "$trace"
  done
done
