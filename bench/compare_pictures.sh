#!/usr/bin/env bash
# The picture of this version against an earlier commit's, pixel by pixel:
# velmora-snapshot of both renders the same moments, places and window sizes
# (clouds, stars and the panel on; the preview too), single-sampled, with the
# same settings and textures, and bench/png_compare says how far they differ.
#
#   bench/compare_pictures.sh [BASE_COMMIT] [BUILD_DIR]     (default: eabbda8 build)
#
# The earlier commit is checked out in a worktree under BUILD_DIR/compare-base
# and its velmora-snapshot built there (bench/base_build.sh). Both pictures of
# every case are kept in BUILD_DIR/compare-pictures/.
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

# The shipped textures, converted as the installer converts them.
env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
  "$bin/setup_velmora" --unattended --folder "$work/home/textures" >"$work/install.log" 2>&1 ||
  { echo "$0: the installation failed:" >&2; cat "$work/install.log" >&2; exit 1; }

# Settings with the place and the language of a case: the registry file
# format, numbers as the little-endian bytes of doubles.
write_settings() {
  local config=$1 latitude=$2 longitude=$3 language=$4
  mkdir -p "$config/velmora"
  /usr/bin/python3 - "$config/velmora/registry.reg" "$latitude" "$longitude" "$language" "$work/home/textures" <<'PY'
import struct, sys
path, latitude, longitude, language, textures = sys.argv[1:]
hexbytes = lambda data: ",".join("%02x" % b for b in data)
lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane]", "",
         "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora]", "",
         "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvane\\Velmora\\Setting]",
         '"Language"=hex:%s' % hexbytes(struct.pack("<I", int(language))),
         '"Latitude"=hex:%s' % hexbytes(struct.pack("<d", float(latitude))),
         '"Longitude"=hex:%s' % hexbytes(struct.pack("<d", float(longitude)))]
for index, name in enumerate(["earth.bmp", "earth_small.bmp", "clouds.bmp", "clouds_small.bmp"]):
    lines.append('"textures%02d"="%s/%s"' % (index, textures, name))
open(path, "w").write("\n".join(lines) + "\n")
PY
}

# name  size  moment  latitude  longitude  language(0 en, 1 ru)  preview(0/1)
cases=(
  "moscow_winter_16x9 1280x720 2026-12-15T10:00:00Z 55.75 37.62 1 0"
  "paris_solstice_4x3 1024x768 2026-06-21T08:30:00Z 48.86 2.35 0 0"
  "sydney_night_square 600x600 2027-03-20T22:00:00Z -33.87 151.21 0 0"
  "quito_equinox_wide 1920x1080 2027-09-23T12:00:00Z -0.22 -78.51 0 0"
  "preview 320x240 2026-12-15T10:00:00Z 55.75 37.62 0 1"
)
# Past the 50th frame the maker caption shows, and the stars have twinkled.
frames=75
status=0
printf '%-22s %-10s %s\n' case size "difference (this version against $base)"
for entry in "${cases[@]}"; do
  read -r name size moment latitude longitude language preview <<<"$entry"
  config="$work/config-$name"
  write_settings "$config" "$latitude" "$longitude" "$language"
  options=(--size "$size" --at "$moment" --frames "$frames" --samples 0)
  [ "$preview" = 1 ] && options+=(--preview)
  for side in this base; do
    program="$bin/velmora-snapshot"
    [ "$side" = base ] && program="$base_bin/velmora-snapshot"
    XDG_CONFIG_HOME="$config" TZ=UTC "$program" --out "$out/${name}_$side.png" "${options[@]}" ||
      { echo "$0: $side failed on $name" >&2; status=1; continue 2; }
  done
  printf '%-22s %-10s %s\n' "$name" "$size" "$("$bin/png_compare" "$out/${name}_this.png" "$out/${name}_base.png")"
done
exit $status
