# shellcheck shell=bash disable=SC2034  # (the variables set here are read by the scripts that source it)
# The pictures that the scripts setting this version against an earlier
# commit render with velmora-snapshot (compare_pictures.sh, gl_calls.sh):
# moments, places, languages and window sizes (clouds, stars and the panel
# on; the preview too), each case with settings of its own, and the shipped
# textures converted as the installer converts them. Sourced; needs $bin (the
# built programs) and $work (a folder the caller removes).

: "${bin:?the folder of the built programs}" "${work:?a folder for the cases}"

# name  size  moment  latitude  longitude  language(0 en, 1 ru)  preview(0/1)
cases=(
  "moscow_winter_16x9 1280x720 2026-12-15T10:00:00Z 55.75 37.62 1 0"
  "paris_solstice_4x3 1024x768 2026-06-21T08:30:00Z 48.86 2.35 0 0"
  "sydney_night_square 600x600 2027-03-20T22:00:00Z -33.87 151.21 0 0"
  "quito_equinox_wide 1920x1080 2027-09-23T12:00:00Z -0.22 -78.51 0 0"
  "preview 320x240 2026-12-15T10:00:00Z 55.75 37.62 0 1"
  "tokyo_dusk_small_4x3 400x300 2026-12-15T08:00:00Z 35.68 139.69 0 0"
  "handed_window_96 96x96 2026-12-15T10:00:00Z 55.75 37.62 0 0"
)

# The textures, installed once into $work/home/textures.
install_case_textures() {
  env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" \
    "$bin/setup_velmora" --unattended --folder "$work/home/textures" >"$work/install.log" 2>&1 ||
    { echo "$0: the installation failed:" >&2; cat "$work/install.log" >&2; exit 1; }
}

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

#   prepare_case ENTRY FRAMES
# Writes the settings of a case (an entry of `cases`) and sets case_name,
# case_size, case_config (for XDG_CONFIG_HOME) and snapshot_options: its
# size, moment and mode, FRAMES frames, single-sampled. Snapshots run with
# TZ=UTC.
prepare_case() {
  local moment latitude longitude language preview
  read -r case_name case_size moment latitude longitude language preview <<<"$1"
  case_config="$work/config-$case_name"
  write_settings "$case_config" "$latitude" "$longitude" "$language"
  snapshot_options=(--size "$case_size" --at "$moment" --frames "$2" --samples 0)
  if [ "$preview" = 1 ]; then snapshot_options+=(--preview); fi
}
