#!/usr/bin/env bash
# The real program started with a panel file and a photograph, on a virtual X display of its own:
#   tftsim --panel office-ips.json photo.jpg
# The rows and Save must show and write what tftsim-render makes of the photograph with --fit
# cover at the panel's settings; the display area's context menu, opened with the menu key and
# driven by keys, must set the overdrive and the backlight, give the sliders back and set the gamma
# and the direction, each change showing in the caption and in what Save writes.
#   xvfb_picture_test.sh TFTSIM TFTSIM_RENDER PICTURES_DIR
set -euo pipefail

tftsim=$(realpath "$1")
render=$(realpath "$2")
pictures=$(realpath "$3")

work=$(mktemp -d)
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
start_display

mkdir "$work/run"
copy_sample_pictures "$pictures" "$work/run"
# Neither 2:1 nor the model's size: cover scales it and cuts its top and bottom.
convert "$pictures/6.bmp" -resize '330x240!' -quality 92 "$work/run/photo.jpg"
# The panel of two slider positions, which tftsim-render takes as --gray-gray and --black-gray.
echo '{"name": "office-ips", "gray_gray": 10, "black_gray": 4}' >"$work/run/office-ips.json"

(cd "$work/run" && exec "$tftsim" --panel office-ips.json photo.jpg) >"$work/tftsim.log" 2>&1 &
app_pid=$!

eventually find_window 'TFT - panel office-ips, photo.jpg' ||
  fail "no visible window captioned 'TFT - panel office-ips, photo.jpg'"
eventually window_placed || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not 200,200 800x360"

expect() {
  "$render" --fit cover "$@" "$work/run/photo.jpg" "$work/expected.bmp" ||
    fail "tftsim-render $* failed"
}
expect --gray-gray 10 --black-gray 4 --source "$work/source.bmp"
eventually rows_shown "$work/source.bmp" "$work/expected.bmp" ||
  fail "the three rows do not show the photograph at the panel"
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"
[ ! -e "$work/run/~1.bmp" ] || fail "Save wrote ~1.bmp for the photograph"

# The menu key opens the menu; then a key per entry: O(v)erdrive 50 %, Backlight strobed 25 %,
# Panel back to the sliders.
menu_keys() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Menu
  sleep 0.5
  xdotool key "$@"
}
menu_keys v 5
eventually find_window 'TFT - panel office-ips, overdrive 50 %, photo.jpg' ||
  fail "the overdrive does not show in the caption"
expect --gray-gray 10 --black-gray 4 --overdrive 50
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"

menu_keys b 2
eventually find_window 'TFT - panel office-ips, overdrive 50 %, strobed 25 %, photo.jpg' ||
  fail "the backlight does not show in the caption"
expect --gray-gray 10 --black-gray 4 --overdrive 50 --duty 25
eventually rows_shown "$work/source.bmp" "$work/expected.bmp" ||
  fail "the rows do not show the strobed, overdriven photograph"
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"

menu_keys p s
eventually find_window 'TFT - overdrive 50 %, strobed 25 %, photo.jpg' ||
  fail "the panel still shows in the caption"
expect --overdrive 50 --duty 25
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"

# (G)amma 2.2, then the model's (o)wn again and (D)irection (d)own.
menu_keys g 2
eventually find_window 'TFT - overdrive 50 %, strobed 25 %, gamma 2.2, photo.jpg' ||
  fail "the gamma does not show in the caption"
expect --overdrive 50 --duty 25 --gamma 2.2
eventually rows_shown "$work/source.bmp" "$work/expected.bmp" ||
  fail "the rows do not show the photograph at gamma 2.2"
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"

menu_keys g o
menu_keys d d
eventually find_window 'TFT - overdrive 50 %, strobed 25 %, moving down, photo.jpg' ||
  fail "the direction does not show in the caption"
expect --overdrive 50 --duty 25 --direction down
saves_as "$work/run/~photo.bmp" "$work/expected.bmp"

kill -0 "$app_pid" 2>/dev/null || fail "tftsim is no longer running"
echo "PASS: the photograph shown and saved as tftsim-render --fit cover makes it, at the panel," \
  "then with the overdrive, the strobe, the sliders, the gamma and the direction set from the" \
  "menu by keys"
