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
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/tftsim.log "$work"/xvfb.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

# Polls a command for up to about thirty seconds: beside other tests (ctest -j, the package
# test's lintian) the window can take several seconds to come up.
eventually() {
  local attempt
  for attempt in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A display number nobody uses, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
eventually test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

mkdir "$work/run"
cp "$pictures"/*.bmp "$work/run/"
(cd "$work/run" && exec "$tftsim") >"$work/tftsim.log" 2>&1 &
app_pid=$!

find_window() { window=$(xdotool search --onlyvisible --name '^TFT$' 2>/dev/null | head -n1) && [ -n "$window" ]; }
eventually find_window || fail "no visible window named TFT"

# With no window manager there is no frame: the client area is the window.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "200,200,800,360" ]
}
eventually geometry || fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not 200,200 800x360"

"$render" --speed 5 --gray-gray 7 --black-gray 8 "$work/run/1.bmp" "$work/expected.bmp" ||
  fail "tftsim-render failed"

# Screen coordinates of client pixel (0, 60), the display area's top-left corner.
area_x=200
area_y=260

same_pixels() { compare -metric AE "$1" "$2" null: 2>/dev/null; }
convert "$work/run/1.bmp" "$work/run/1.bmp" +append -alpha off "$work/source_twice.png"

rows_shown() {
  import -window root "$work/shot.png" 2>/dev/null || return 1
  # The moving top row: copies 200 apart, so the row repeats every 200 columns, and its first 200
  # columns are the source picture turned round by some phase.
  convert "$work/shot.png" -crop "600x100+$area_x+$area_y" +repage -alpha off "$work/top_a.png"
  convert "$work/shot.png" -crop "600x100+$((area_x + 200))+$area_y" +repage -alpha off \
    "$work/top_b.png"
  same_pixels "$work/top_a.png" "$work/top_b.png" || return 1
  convert "$work/top_a.png" -crop 200x100+0+0 +repage "$work/top_cell.png"
  compare -metric AE -dissimilarity-threshold 1 -subimage-search "$work/source_twice.png" \
    "$work/top_cell.png" null: 2>/dev/null || return 1
  local i
  for i in 0 1 2 3; do
    convert "$work/shot.png" -crop "200x100+$((area_x + 200 * i))+$((area_y + 200))" +repage \
      -alpha off "$work/bottom.png"
    same_pixels "$work/bottom.png" "$work/run/1.bmp" || return 1
    # The last copy reaches past the area's right edge: 198 columns of each show.
    convert "$work/shot.png" -crop "198x100+$((area_x + 200 * i + 2))+$((area_y + 100))" +repage \
      -alpha off "$work/middle.png"
    convert "$work/expected.bmp" -crop 198x100+0+0 +repage -alpha off "$work/perceived.png"
    same_pixels "$work/middle.png" "$work/perceived.png" || return 1
  done
  # Left of the offset the row goes on with the perceived picture's last two columns.
  convert "$work/shot.png" -crop "2x100+$area_x+$((area_y + 100))" +repage -alpha off \
    "$work/middle_left.png"
  convert "$work/expected.bmp" -crop 2x100+198+0 +repage -alpha off "$work/perceived_right.png"
  same_pixels "$work/middle_left.png" "$work/perceived_right.png" || return 1
}
eventually rows_shown || fail "the three rows do not show the pictures"
if [ -n "$screenshot" ]; then
  import -window "$window" "$screenshot"
fi

# Save: client (750, 28) is the middle of the button.
xdotool mousemove --window "$window" 750 28 click 1
eventually test -f "$work/run/~1.bmp" || fail "Save wrote no ~1.bmp"
cmp "$work/run/~1.bmp" "$work/expected.bmp" || fail "~1.bmp differs from tftsim-render's output"
[ "$(stat -c %s "$work/run/~1.bmp")" = 60054 ] || fail "~1.bmp is not 60,054 bytes"

kill -0 "$app_pid" 2>/dev/null || fail "tftsim is no longer running"
echo "PASS: window at 200,200 800x360; the three rows shown; ~1.bmp equals tftsim-render's output"
