# What the tests of the real program on a virtual X display share; sourced by them, after they
# have set `work` to a fresh folder. It starts a display of its own, says how to fail, polls, and
# compares what the screen shows with the pictures tftsim-render makes.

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
start_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  eventually test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  # Beside a loaded sanitizer run the program once found no display although the server had
  # named it: wait until the server answers a client.
  eventually xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb does not answer on $DISPLAY"
}

# copy_sample_pictures PICTURES_DIR DEST: copies the BMPs that the repository holds in
# PICTURES_DIR, never a ~N.bmp that a Save wrote beside them; in a tree that is not a checkout,
# those not named as Save names its results.
copy_sample_pictures() {
  local from=$1 to=$2 list="$work/sample-pictures"
  if ! git -C "$from" ls-files -z -- '*.bmp' >"$list" 2>/dev/null || [ ! -s "$list" ]; then
    (cd "$from" && find . -maxdepth 1 -type f -name '*.bmp' ! -name '~*' -printf '%f\0') >"$list"
  fi
  [ -s "$list" ] || fail "no sample pictures in $from"
  (cd "$from" && xargs -0 cp -t "$to" <"$list") || fail "cannot copy the sample pictures of $from"
}

# The window whose caption is exactly the argument, into $window.
find_window() {
  window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$window" ]
}

# With no window manager there is no frame: the client area is the window.
window_placed() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "200,200,800,360" ]
}

# Screen coordinates of client pixel (0, 60), the display area's top-left corner.
area_x=200
area_y=260

same_pixels() { compare -metric AE "$1" "$2" null: 2>/dev/null; }

# Whether the screen shows SOURCE (the 200 x 100 picture the model takes) moving in the top row
# and at rest in the bottom row, and PERCEIVED in the middle row, shifted right by Speed / 2 = 2.
rows_shown() {
  local source=$1 perceived=$2
  convert "$source" "$source" +append -alpha off "$work/source_twice.png"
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
    same_pixels "$work/bottom.png" "$source" || return 1
    # The last copy reaches past the area's right edge: 198 columns of each show.
    convert "$work/shot.png" -crop "198x100+$((area_x + 200 * i + 2))+$((area_y + 100))" +repage \
      -alpha off "$work/middle.png"
    convert "$perceived" -crop 198x100+0+0 +repage -alpha off "$work/perceived.png"
    same_pixels "$work/middle.png" "$work/perceived.png" || return 1
  done
  # Left of the offset the row goes on with the perceived picture's last two columns.
  convert "$work/shot.png" -crop "2x100+$area_x+$((area_y + 100))" +repage -alpha off \
    "$work/middle_left.png"
  convert "$perceived" -crop 2x100+198+0 +repage -alpha off "$work/perceived_right.png"
  same_pixels "$work/middle_left.png" "$work/perceived_right.png" || return 1
}

# Clicks Save (client (750, 28), the middle of the button) and waits for the file to hold the
# bytes of EXPECTED.
saves_as() {
  local file=$1 expected=$2
  rm -f "$file"
  xdotool mousemove --window "$window" 750 28 click 1
  eventually test -f "$file" || fail "Save wrote no $(basename "$file")"
  eventually cmp -s "$file" "$expected" || fail "$(basename "$file") differs from $(basename "$expected")"
}
