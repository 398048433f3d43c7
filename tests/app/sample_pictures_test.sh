#!/usr/bin/env bash
# The tests of the real program take only the pictures that the repository holds: after a user's
# Save has written ~1.bmp and ~photo.bmp beside the samples (as following the README does), the
# copy holds the samples alone, in a checkout (what git lists) and in a tree that is not one, and
# the test of the photograph and the menu, which fails on a ~1.bmp it did not write, passes.
#   sample_pictures_test.sh TFTSIM TFTSIM_RENDER PICTURES_DIR
set -euo pipefail

tftsim=$(realpath "$1")
render=$(realpath "$2")
pictures=$(realpath "$3")

work=$(mktemp -d)
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work/samples" "$work/checkout/pictures" "$work/plain/pictures"
copy_sample_pictures "$pictures" "$work/samples"
samples=$(ls "$work/samples")
[ "$(wc -l <<<"$samples")" -ge 10 ] ||
  fail "only $(wc -l <<<"$samples") sample pictures in $pictures"
# What a Save leaves beside the samples.
leave_results() {
  "$render" "$1/1.bmp" "$1/~1.bmp" || fail "tftsim-render failed"
  cp "$1/~1.bmp" "$1/~photo.bmp"
}

kinds=("a tree that is not a checkout")
cp "$work/samples/"*.bmp "$work/plain/pictures/"
leave_results "$work/plain/pictures"
if command -v git >/dev/null; then
  kinds+=("a checkout")
  cp "$work/samples/"*.bmp "$work/checkout/pictures/"
  git -C "$work/checkout" init -q
  git -C "$work/checkout" add pictures
  leave_results "$work/checkout/pictures"
else
  echo "git is missing: only a tree that is not a checkout is tried"
fi

for kind in "${kinds[@]}"; do
  tree="$work/plain"
  [ "$kind" = "a checkout" ] && tree="$work/checkout"
  rm -rf "$work/copy"
  mkdir "$work/copy"
  copy_sample_pictures "$tree/pictures" "$work/copy"
  [ "$(ls "$work/copy")" = "$samples" ] ||
    fail "in $kind, the copy holds $(ls "$work/copy" | paste -sd' ' -), not the samples alone"
done

# The whole test on the last of those pictures folders, with the Save's results.
bash "$here/xvfb_picture_test.sh" "$tftsim" "$render" "$tree/pictures" \
  >"$work/picture-test.log" 2>&1 || {
  cat "$work/picture-test.log" >&2
  fail "the test of the photograph fails beside a Save's results"
}
joined=$(printf ' and in %s' "${kinds[@]}")
echo "PASS: the copy holds the $(wc -l <<<"$samples") samples alone in ${joined# and in }," \
  "and the photograph's test passes beside a Save's results"
