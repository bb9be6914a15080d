# shellcheck shell=bash
# Sourced by the scripts that set this version against an earlier commit
# (compare_pictures.sh, modes_against_base.sh): the earlier commit checked out
# in a worktree under $build/compare-base and built there, once; later runs
# reuse it.
#
#   build_base COMMIT TARGET...     sets base_bin to the built programs' folder

build_base() {
  local commit=$1
  shift
  local tree="$build/compare-base/src" base_build="$build/compare-base/build"
  [ -d "$tree" ] || git -C "$root" worktree add --detach "$tree" "$commit" >/dev/null
  git -C "$tree" checkout -q --detach "$commit"
  cmake -S "$tree" -B "$base_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$base_build" -j "$(nproc)" --target "$@" >/dev/null
  base_bin="$base_build/bin"
}
