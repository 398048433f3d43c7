#!/usr/bin/env bash
# The Debian package that cpack makes holds the programs with their manual pages, exactly the ten
# sample pictures (not a result that a Save wrote into pictures/), the desktop entry, launcher,
# icon and metainfo, the copyright file and the changelog, and the Python module where Debian's
# interpreter finds it, and depends on Qt, its plugins, a font, the compression library of its
# large PNGs, the interpreter and NumPy; lintian finds no error in it.
#   deb_package_test.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
shift 2
work=$(mktemp -d)
stray="$source/pictures/~7.bmp"
made_stray=false
cleanup() {
  rm -rf "$work"
  if $made_stray; then rm -f "$stray"; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A result saved beside the sample pictures must stay out of the package.
if [ ! -e "$stray" ]; then
  cp "$source/pictures/1.bmp" "$stray"
  made_stray=true
fi

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
package=$(ls "$work"/*.deb)
dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"

expect() { grep -qx "$1" "$work/files" || fail "the package lacks $1"; }
for program in "$@" tftsim-start; do
  expect "/usr/bin/$program"
  expect "/usr/share/man/man1/$program.1.gz"
done
expect /usr/share/doc/tftsim/copyright
expect /usr/share/doc/tftsim/changelog.gz
for number in 1 2 3 4 5 6 7 8 9 10; do
  expect "/usr/share/tftsim/pictures/$number.bmp"
done
pictures=$(grep -c '^/usr/share/tftsim/pictures/.' "$work/files")
[ "$pictures" -eq 10 ] || fail "the package holds $pictures files in pictures/, not the 10 samples"
expect /usr/share/applications/io.github.tftsim.tftsim.desktop
expect /usr/share/metainfo/io.github.tftsim.tftsim.metainfo.xml
for size in 48 128 256; do
  expect "/usr/share/icons/hicolor/${size}x${size}/apps/tftsim.png"
done

python_module=$(grep -E '^/usr/lib/python3\.[0-9]+/dist-packages/tftsim/$' "$work/files" || true)
[ -n "$python_module" ] || fail "the package lacks the Python module"
for file in __init__.py __init__.pyi py.typed sweep.py; do
  expect "$python_module$file"
done
grep -qE "^${python_module}_tftsim\.cpython-.*\.so$" "$work/files" ||
  fail "the package lacks the Python module's extension"

depends=$(dpkg-deb -f "$package" Depends)
for dependency in libqt6widgets6 libqt6gui6 libisal2 qt6-qpa-plugins qt6-image-formats-plugins \
  fonts-liberation python3 python3-numpy; do
  grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# The long description is a paragraph: each line after the first starts with one space, which a
# second would make a line shown verbatim.
description=$(dpkg-deb -f "$package" Description)
if tail -n +2 <<<"$description" | grep -q '^  '; then
  fail "the long description has lines shown verbatim: $description"
fi

# The changelog's latest entry is this version.
changelog_version=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/tftsim/changelog.gz |
  gzip -dc | head -n 1 | sed -n 's/^tftsim (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$(dpkg-deb -f "$package" Version)" ] ||
  fail "the changelog's latest version is '$changelog_version', not the package's"

# Debian's checks: no error; the warnings that are left are listed. The project has no mail
# address yet, so the maintainer's (tftsim@localhost) is not one that lintian takes: its two
# tags are left out until there is one.
lintian --fail-on error --tag-display-limit 0 \
  --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog "$package" \
  >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian finds errors"; }
if grep -q '^[WIP]: ' "$work/lintian.log"; then
  echo "lintian, left as they are:"
  grep '^[WIP]: ' "$work/lintian.log"
fi

# What the package installs validates, and the launcher finds the pictures from its own place.
mkdir "$work/root"
dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/io.github.tftsim.tftsim.desktop" ||
  fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.tftsim.tftsim.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
grep -q 'release version="'"$(dpkg-deb -f "$package" Version)"'"' \
  "$work/root/usr/share/metainfo/io.github.tftsim.tftsim.metainfo.xml" ||
  fail "the metainfo's release is not the package's version"
# The module as installed imports on Debian's interpreter and runs the model.
PYTHONPATH="$work/root$python_module/.." /usr/bin/python3 -c \
  "import tftsim, numpy; assert tftsim.simulate(numpy.zeros((9, 30, 3), 'uint8')).perceived.shape == (9, 30, 3)" ||
  fail "the installed Python module does not run"
# The launcher, with a stand-in for the window that reports where it was started.
printf '#!/bin/sh\npwd > "%s/started-in"\n' "$work" >"$work/root/usr/bin/tftsim"
chmod +x "$work/root/usr/bin/tftsim"
TFTSIM_FOLDER="$work/home/tftsim" "$work/root/usr/bin/tftsim-start"
[ "$(cat "$work/started-in")" = "$work/home/tftsim" ] || fail "the launcher did not start in the folder"
[ "$(ls "$work/home/tftsim" | wc -l)" -eq 10 ] || fail "the launcher did not copy the ten samples"
# A folder that exists is the user's: the launcher copies nothing into it.
rm "$work/home/tftsim/3.bmp"
TFTSIM_FOLDER="$work/home/tftsim" "$work/root/usr/bin/tftsim-start"
[ ! -e "$work/home/tftsim/3.bmp" ] || fail "the launcher copied into an existing folder"
echo "PASS: $(wc -l <"$work/files") entries; Depends: $depends"
