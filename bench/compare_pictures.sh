#!/usr/bin/env bash
# The picture of this version against an earlier commit's, pixel by pixel:
# velmora-snapshot of both renders the same moments, places and window sizes
# (bench/picture_cases.sh), single-sampled, with the same settings and
# textures, and bench/png_compare says how far they differ and draws a mask of
# where (NAME_mask.png: this version's picture dimmed, every differing pixel
# red).
#
#   bench/compare_pictures.sh [BASE_COMMIT] [BUILD_DIR]     (default: eabbda8 build)
#
# The earlier commit is checked out in a worktree under BUILD_DIR/compare-base
# and its velmora-snapshot built there (bench/base_build.sh). Both pictures of
# every case and their mask are kept in BUILD_DIR/compare-pictures/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
base=${1:-eabbda8}
build=$(cd "${2:-$root/build}" && pwd)
bin="$build/bin"
for file in velmora-snapshot png_compare setup_velmora; do
  [ -x "$bin/$file" ] || { echo "$0: $bin/$file is missing: build first (cmake --build $build)" >&2; exit 2; }
done

source "$root/bench/base_build.sh"
build_base "$base" velmora-snapshot

out="$build/compare-pictures"
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/velmora-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT

source "$root/bench/picture_cases.sh"
install_case_textures

# Past the 50th frame the maker caption shows, and the stars have twinkled.
frames=75
status=0
printf '%-22s %-10s %s\n' case size "difference (this version against $base)"
for entry in "${cases[@]}"; do
  prepare_case "$entry" "$frames"
  name=$case_name
  for side in this base; do
    program="$bin/velmora-snapshot"
    [ "$side" = base ] && program="$base_bin/velmora-snapshot"
    XDG_CONFIG_HOME="$case_config" TZ=UTC "$program" --out "$out/${name}_$side.png" "${snapshot_options[@]}" ||
      { echo "$0: $side failed on $name" >&2; status=1; continue 2; }
  done
  printf '%-22s %-10s %s\n' "$name" "$case_size" \
    "$("$bin/png_compare" "$out/${name}_this.png" "$out/${name}_base.png" "$out/${name}_mask.png")"
done
exit $status
