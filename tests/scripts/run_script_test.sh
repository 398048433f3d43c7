#!/usr/bin/env bash
# scripts/run on a machine that has nothing: it installs what building and running need and no
# test tool, builds every program (not one target) in Release and starts build/release/bin/tftsim
# in pictures/. Run on a copy of the scripts with apt-get, dpkg-query, cmake and the package
# manager's locks stood in for.
#   run_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/tree/pictures" "$work/tree/build/release/bin" "$work/stubs"
cp -r "$source_dir/scripts" "$work/tree/"
# Another package manager on this machine must not make the test wait (package_lock_test.sh
# tries the wait).
echo "TFTSIM_PACKAGE_LOCKS=(\"$work/no-lock\")" >>"$work/tree/scripts/lib/common.sh"
log="$work/log"
cat >"$work/stubs/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/stubs/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$log"
STUB
cat >"$work/stubs/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
cat >"$work/stubs/cmake" <<STUB
#!/bin/sh
echo "cmake \$*" >>"$log"
STUB
cat >"$work/tree/build/release/bin/tftsim" <<STUB
#!/bin/sh
echo "started in \$(pwd)" >>"$log"
STUB
chmod +x "$work/stubs/"* "$work/tree/build/release/bin/tftsim"

PATH="$work/stubs:$PATH" DISPLAY=:99 bash "$work/tree/scripts/run" >"$work/out" 2>&1 ||
  { cat "$work/out" >&2; fail "scripts/run failed"; }

installed=$(grep '^apt-get .*install' "$log" || true)
[ -n "$installed" ] || fail "nothing was installed"
source "$source_dir/scripts/lib/common.sh"
for package in "${TFTSIM_RUN_PACKAGES[@]}"; do
  grep -qw -- "$package" <<<"$installed" || fail "$package was not installed"
done
for package in "${TFTSIM_TEST_PACKAGES[@]}"; do
  if grep -qw -- "$package" <<<"$installed"; then fail "a test tool was installed: $package"; fi
done
grep -q '^cmake .*-DCMAKE_BUILD_TYPE=Release' "$log" || fail "not configured in Release"
build=$(grep '^cmake --build' "$log") || fail "nothing was built"
if grep -q -- '--target' <<<"$build"; then fail "only one target was built: $build"; fi
grep -qx "started in $work/tree/pictures" "$log" || fail "the window was not started in pictures/"
echo "PASS: scripts/run installs ${#TFTSIM_RUN_PACKAGES[@]} packages, builds everything, starts the window"
