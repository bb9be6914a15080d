#!/usr/bin/env bash
# velmora-sky.exe under Wine against the Linux build's velmora-sky: the same
# engine code with the same floating-point rules must print the same bytes of
# JSON for every moment, place, zone and language below; and the same panel,
# with the date and the clock in the user's locale, for each language in
# its own locale.
#
#   tests/windows_sky_check.sh WINDOWS_VELMORA_SKY LINUX_VELMORA_SKY
set -euo pipefail
windows_sky=$1
linux_sky=$2
[ -x "$linux_sky" ] || { echo "no Linux build of velmora-sky at $linux_sky (make build)" >&2; exit 1; }

# Neither program may read a user's stored place or language.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# moment, latitude, longitude. Each runs in UTC and in Moscow's zone, whose
# present rule (UTC+3 all year) holds from 2014-10-26 on: Wine's zones know
# only the present rules, so the earlier moments are compared in UTC alone.
cases=(
  "2026-12-15T10:00:00Z 55.75 37.62"      # Moscow, near the winter solstice
  "2026-06-21T03:00:00Z -33.87 151.21"    # Sydney, southern winter
  "2024-04-08T18:21:00Z 40.71 -74.01"     # New York at the new moon of the eclipse
  "2027-03-20T12:00:00Z 0 0"              # the equinox at the origin
  "2026-06-21T12:00:00Z 78.22 15.65"      # Svalbard: the Sun never sets
  "2026-12-21T12:00:00Z 78.22 15.65"      # Svalbard: the Sun never rises
  "2030-01-01T00:00:00Z -54.8 -68.3"      # Ushuaia at midnight UT
  "2026-09-01T23:59:00Z 35.68 139.69"     # Tokyo, a minute before UT midnight
  "2026-10-25T00:30:00Z 51.5 -0.13"       # London, the night clocks go back
)
failures=0
compared=0
# compare ZONE ARGUMENTS...: the same bytes.
compare() {
  local zone=$1
  shift
  local expected actual
  expected=$(HOME="$home" XDG_CONFIG_HOME="$home/config" TZ="$zone" "$linux_sky" "$@")
  actual=$(TZ="$zone" /usr/lib/wine/wine64 "$windows_sky" "$@")
  compared=$((compared + 1))
  if [ "$expected" != "$actual" ]; then
    echo "differs: TZ=$zone $*" >&2
    diff <(echo "$expected" | tr ',' '\n') <(echo "$actual" | tr ',' '\n') >&2 || true
    failures=$((failures + 1))
  fi
}

# compare_panel LOCALE ZONE ARGUMENTS...: the same lines (a Windows console's
# end with CR LF), both programs in the locale, from which Wine takes the
# user's locale as Linux does.
compare_panel() {
  local locale=$1 zone=$2
  shift 2
  local expected actual
  expected=$(LC_ALL="$locale" HOME="$home" XDG_CONFIG_HOME="$home/config" TZ="$zone" "$linux_sky" "$@")
  actual=$(LC_ALL="$locale" TZ="$zone" /usr/lib/wine/wine64 "$windows_sky" "$@" | tr -d '\r')
  compared=$((compared + 1))
  if [ "$expected" != "$actual" ]; then
    echo "differs: LC_ALL=$locale TZ=$zone $*" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    failures=$((failures + 1))
  fi
}
for zone in UTC Europe/Moscow; do
  for language in en ru; do
    for c in "${cases[@]}"; do
      read -r at lat lon <<<"$c"
      compare "$zone" --json --at "$at" --lat "$lat" --lon "$lon" --language "$language"
    done
  done
done
# Paris at the eclipse of 1999, and the first and last moments --at takes, the
# first before the Windows run-time's own calendar (1970 to 3000).
for language in en ru; do
  compare UTC --json --at 1999-08-11T11:03:00Z --lat 48.86 --lon 2.35 --language "$language"
  compare UTC --json --at 1901-01-01T00:00:00Z --lat 48.86 --lon 2.35 --language "$language"
  compare UTC --json --at 2099-12-31T23:59:59Z --lat -33.87 --lon 151.21 --language "$language"
done
# Moscow's morning, and its night, where the zone moves the date to the next
# day, each in both zones.
for at in 2026-12-15T10:00:00Z 2026-12-15T22:30:00Z; do
  for zone in UTC Europe/Moscow; do
    compare_panel en_US.UTF-8 "$zone" --at "$at" --lat 55.75 --lon 37.62 --language en
    compare_panel ru_RU.UTF-8 "$zone" --at "$at" --lat 55.75 --lon 37.62 --language ru
  done
done
echo "$failures of $compared reports differ"
[ "$failures" -eq 0 ]
