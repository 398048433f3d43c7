#!/usr/bin/env bash
# The real program at a 1920 x 1080 picture's own size, on a virtual X display of its own:
#   tftsim --size native shot.png
# The window takes the screen (1280 x 1024, no window manager), the rows show the picture and the
# perceived one at their own pixels, Save writes ~shot.png with the pixels that
# tftsim-render --size native makes, and the view zooms and pans by keys.
#   xvfb_native_test.sh TFTSIM TFTSIM_RENDER PICTURES_DIR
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
# Text of several sizes, as a screenshot holds it.
convert "$pictures/3.bmp" -filter point -resize '1920x1080!' "$work/run/shot.png"

(cd "$work/run" && exec "$tftsim" --size native shot.png) >"$work/tftsim.log" 2>&1 &
app_pid=$!

# Once the caption no longer says "computing", the run at the picture's size has ended.
eventually find_window 'TFT - shot.png, actual size' ||
  fail "no visible window captioned 'TFT - shot.png, actual size'"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH,$HEIGHT" = "1280,1024" ] || fail "window ${WIDTH}x$HEIGHT, not the screen's 1280x1024"

"$render" --quiet --size native "$work/run/shot.png" "$work/expected.png" ||
  fail "tftsim-render --size native failed"

# The display area is 1280 x 964 below the controls: three rows of 321.
row=321
# Whether row N (0 top) of the screen shows CROP of PICTURE, scaled by SCALE, from screen column
# FROM on.
row_shows() {
  local n=$1 picture=$2 crop=$3 scale=$4 from=$5
  convert "$picture" -crop "$crop" +repage -scale "$scale" -crop "$((1280 - from))x$row+0+0" \
    +repage -alpha off "$work/want.png"
  convert "$work/shot.png" -crop "$((1280 - from))x$row+$from+$((60 + n * row))" +repage \
    -alpha off "$work/seen.png"
  same_pixels "$work/want.png" "$work/seen.png"
}
screenshot() { import -window root "$work/shot.png" 2>/dev/null; }

# At 1:1 from the top-left corner: the picture at rest below, the perceived picture 2 to the right
# in the middle.
screenshot || fail "no screenshot"
row_shows 2 "$work/run/shot.png" "1280x$row+0+0" 100% 0 ||
  fail "the bottom row does not show the picture at its own pixels"
row_shows 1 "$work/expected.png" "1278x$row+0+0" 100% 2 ||
  fail "the middle row does not show the perceived picture at its own pixels"

# Save: the perceived picture at its own size, as tftsim-render makes it.
xdotool mousemove --window "$window" 750 28 click 1
eventually test -f "$work/run/~shot.png" || fail "Save wrote no ~shot.png"
[ "$(identify -format '%wx%h' "$work/run/~shot.png")" = 1920x1080 ] ||
  fail "~shot.png is not 1920 x 1080"
same_pixels "$work/run/~shot.png" "$work/expected.png" ||
  fail "~shot.png differs from tftsim-render --size native"
[ ! -e "$work/run/~shot.bmp" ] || fail "Save wrote ~shot.bmp at the picture's own size"

# A click gives the display area the keys; Ctrl+plus zooms to 2:1, Right and Down pan by 64
# screen pixels, 32 of the picture's.
xdotool mousemove --window "$window" 640 700 click 1
xdotool key ctrl+plus Right Down
eventually find_window 'TFT - shot.png, actual size 2:1' || fail "Ctrl+plus did not zoom to 2:1"
sleep 0.5
screenshot || fail "no screenshot"
row_shows 2 "$work/run/shot.png" "640x161+32+32" 200% 0 ||
  fail "the bottom row does not show the picture at 2:1 from (32, 32)"

xdotool key ctrl+minus ctrl+minus
eventually find_window 'TFT - shot.png, actual size fit' || fail "Ctrl+minus did not fit"

kill -0 "$app_pid" 2>/dev/null || fail "tftsim is no longer running"
echo "PASS: a 1920 x 1080 picture shown and saved at its own size, zoomed and panned by keys"
