#!/usr/bin/env bash
# The real program as a user meets it, on a virtual X display of its own: started in a folder of
# pictures, it must settle at (200, 200) with an 800 x 360 client area; a synthetic click on Save
# must write the same bytes as tftsim-render for the start-up settings; and the screen must show
# copies of the source picture 200 apart in the top row, the perceived picture in the middle row,
# shifted right by Speed / 2 = 2, and the source picture in the bottom row.
#   xvfb_test.sh TFTSIM TFTSIM_RENDER PICTURES_DIR [SCREENSHOT.png]
set -euo pipefail

tftsim=$(realpath "$1")
render=$(realpath "$2")
pictures=$(realpath "$3")
screenshot=${4:-}

work=$(mktemp -d)
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
start_display

mkdir "$work/run"
copy_sample_pictures "$pictures" "$work/run"
(cd "$work/run" && exec "$tftsim") >"$work/tftsim.log" 2>&1 &
app_pid=$!

eventually find_window TFT || fail "no visible window named TFT"
eventually window_placed || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not 200,200 800x360"

"$render" --speed 5 --gray-gray 7 --black-gray 8 "$work/run/1.bmp" "$work/expected.bmp" ||
  fail "tftsim-render failed"

eventually rows_shown "$work/run/1.bmp" "$work/expected.bmp" ||
  fail "the three rows do not show the pictures"
if [ -n "$screenshot" ]; then
  import -window "$window" "$screenshot"
fi

saves_as "$work/run/~1.bmp" "$work/expected.bmp"
[ "$(stat -c %s "$work/run/~1.bmp")" = 60054 ] || fail "~1.bmp is not 60,054 bytes"

kill -0 "$app_pid" 2>/dev/null || fail "tftsim is no longer running"
echo "PASS: window at 200,200 800x360; the three rows shown; ~1.bmp equals tftsim-render's output"
