#!/usr/bin/env bash
# Set-up while another package manager holds one of apt's or dpkg's locks: it must wait, saying
# which lock which process holds, and install once the lock is free; give up at its limit in one
# line that names the holder, without running apt-get; retry an apt-get that lost the race for a
# lock taken after the look; and neither wait nor retry when no lock is held. Run on
# scripts/lib/common.sh with dpkg-query and apt-get stood in for, and a lock of the test's own that
# a process of the test holds, as dpkg holds its own (fcntl), until the test releases it: no step
# depends on how fast a loaded machine runs.
#   package_lock_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
common="$source_dir/scripts/lib/common.sh"
work=$(mktemp -d)
cleanup() {
  touch "$work"/release-{wait,long,race}
  local pid
  for pid in $(cat "$work"/holder-*.pid 2>/dev/null) ${set_up_pid:-}; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

lock="$work/lock-frontend"
touch "$lock"
log="$work/apt-get.log"
mkdir "$work/stubs"

# hold NAME: a process that holds the lock until $work/release-NAME exists (two minutes at most),
# its id in holder-NAME.pid; returns once the lock is held.
cat >"$work/hold" <<HOLD
#!/usr/bin/env bash
/usr/bin/python3 -c '
import fcntl, os, sys, time
with open(sys.argv[1], "w") as lock:
    fcntl.lockf(lock, fcntl.LOCK_EX)
    open(sys.argv[2], "w").close()
    end = time.monotonic() + 120
    while not os.path.exists(sys.argv[3]) and time.monotonic() < end:
        time.sleep(0.05)
' "$lock" "$work/holder-\$1.ready" "$work/release-\$1" >/dev/null 2>&1 &
echo \$! >"$work/holder-\$1.pid"
for attempt in \$(seq 600); do
  [ -e "$work/holder-\$1.ready" ] && exit 0
  sleep 0.1
done
exit 1
HOLD
chmod +x "$work/hold"
hold() { "$work/hold" "$1" || fail "the lock holder $1 did not start"; }
release() {
  touch "$work/release-$1"
  local pid
  pid=$(cat "$work/holder-$1.pid")
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}

cat >"$work/stubs/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/stubs/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# apt-get logs its command and whether the lock was held when it ran. With $work/race it takes the
# lock in a process of its own and fails as apt-get does when it finds a lock held (100), once.
cat >"$work/stubs/apt-get" <<STUB
#!/usr/bin/env bash
source "$common"
TFTSIM_PACKAGE_LOCKS=("$lock")
held=free
if package_lock_holder >/dev/null; then held=held; fi
echo "\$held \$*" >>"$log"
if [ -e "$work/race" ]; then
  rm "$work/race"
  "$work/hold" race
  exit 100
fi
if [ -e "$work/fails" ]; then exit 100; fi
STUB
chmod +x "$work/stubs/"*

# start_set_up WAIT_SECONDS: ensure_packages of two missing packages in the background, its
# output in $work/out; finish_set_up waits for it and sets status.
start_set_up() {
  : >"$log"
  : >"$work/out"
  PATH="$work/stubs:$PATH" bash -c \
    'source "$1"; TFTSIM_PACKAGE_LOCKS=(/nonexistent/lock "$2"); TFTSIM_LOCK_WAIT_SECONDS=$3
     ensure_packages pkg-one pkg-two' _ "$common" "$lock" "$1" >"$work/out" 2>&1 &
  set_up_pid=$!
}
finish_set_up() {
  status=0
  wait "$set_up_pid" || status=$?
  set_up_pid=""
}
set_up() {
  start_set_up "$1"
  finish_set_up
}
# calls: the apt-get commands run, one word each (update, install), with the lock's state.
calls() {
  sed -E 's/ -o DPkg::Lock::Timeout=[0-9]+//; s/^(\w+) (\w+).*/\1 \2/' "$log" | paste -sd, -
}
said() { grep -qF -- "$1" "$work/out" || fail "$2; it said: $(cat "$work/out")"; }
# await_saying TEXT: until set-up says TEXT (a minute at most).
await_saying() {
  local attempt
  for attempt in $(seq 600); do
    grep -qF -- "$1" "$work/out" && return 0
    kill -0 "$set_up_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "set-up did not say '$1'; it said: $(cat "$work/out")"
}

# Held: set-up waits and says so, once, runs no apt-get, and installs once the lock is free.
hold wait
start_set_up 600
await_saying "Waiting for another package manager to finish, up to 10 minutes: $lock, held by \
process $(cat "$work/holder-wait.pid") (python3)"
sleep 1
[ ! -s "$log" ] || fail "apt-get ran while the lock was held: $(calls)"
release wait
finish_set_up
[ "$status" -eq 0 ] || fail "set-up failed after waiting for a lock: $(cat "$work/out")"
[ "$(grep -c Waiting "$work/out")" -eq 1 ] || fail "set-up said more than once that it waits"
said "The package manager is free: going on." "set-up did not say when the lock was free"
[ "$(calls)" = "free update,free install" ] || fail "apt-get ran as $(calls), not after the lock"
grep -qE '^free -o DPkg::Lock::Timeout=[1-9][0-9]* install ' "$log" ||
  fail "apt-get install was not given the time left to wait: $(cat "$log")"

# Held beyond the limit: set-up gives up at the limit, in one line, and runs no apt-get.
hold long
start=$SECONDS
set_up 2
[ "$status" -ne 0 ] || fail "set-up went on while the lock was held: $(cat "$work/out")"
[ $((SECONDS - start)) -lt 60 ] || fail "set-up took $((SECONDS - start)) s to give up after 2 s"
said "Gave up waiting for the package manager after 2 seconds: $lock, held by process \
$(cat "$work/holder-long.pid") (python3). Run this again when it has finished." \
  "set-up did not say why it gave up"
[ ! -s "$log" ] || fail "apt-get ran while the lock was held: $(calls)"
release long

# Taken after the look: apt-get update fails on it; set-up waits and runs it again.
touch "$work/race"
start_set_up 600
await_saying "Waiting for another package manager"
said "held by process $(cat "$work/holder-race.pid") (python3)" "set-up did not name the holder"
release race
finish_set_up
[ "$status" -eq 0 ] || fail "set-up failed after losing the race for a lock: $(cat "$work/out")"
[ "$(calls)" = "free update,free update,free install" ] ||
  fail "apt-get ran as $(calls) after losing the race, not once more after the lock"

# No lock: no wait, and a failure of apt-get's own ends set-up with its status, at once.
touch "$work/fails"
set_up 600
[ "$status" -eq 100 ] || fail "set-up exited with $status, not apt-get's 100"
[ "$(calls)" = "free update" ] ||
  fail "apt-get ran as $(calls): a failure not of a lock was retried"
if grep -q Waiting "$work/out"; then fail "set-up waited with no lock held: $(cat "$work/out")"; fi
echo "PASS: set-up waits for a held lock, gives up at its limit, retries a lost race, and waits" \
  "for nothing else"
