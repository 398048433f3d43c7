#!/usr/bin/env bash
# The Debian package that cpack makes holds the programs with their manual pages, which man finds,
# exactly the ten sample pictures (not a result that a Save wrote into pictures/), the desktop
# entry, launcher, icon and metainfo, the copyright file, the changelog and the user guides (docs/
# as the repository holds it), and the Python module where Debian's interpreter finds it and
# Debian's packages put theirs; it depends on Qt, its plugins, a font, the compression library of
# its large PNGs, the interpreter and NumPy; lintian finds no error and no warning in it. cmake
# --install to /usr/local puts the module where the interpreter finds it too.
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

# The user guides: docs/ as the repository holds it (what git lists, in a checkout), and nothing
# else beside the copyright file and the changelog.
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
  git -C "$source" ls-files -- docs | sed 's|^docs/||' >"$work/guides"
else
  (cd "$source/docs" && find . -type f ! -name '~*' -printf '%P\n') >"$work/guides"
fi
[ -s "$work/guides" ] || fail "no user guides in $source/docs"
(cat "$work/guides"; printf '%s\n' copyright changelog.gz) | sort >"$work/doc-expected"
sed -n 's|^/usr/share/doc/tftsim/\(.\)|\1|p' "$work/files" | sort >"$work/doc-packaged"
comm -3 "$work/doc-expected" "$work/doc-packaged" >"$work/doc-differences" || true
[ ! -s "$work/doc-differences" ] || fail "/usr/share/doc/tftsim differs from docs/ (left: only in" \
  "docs/, right: only in the package; packaging/CMakeLists.txt names the guides):" \
  "$(cat "$work/doc-differences")"

# Debian's packages put their modules in /usr/lib/python3/dist-packages, whatever the version.
python_module=/usr/lib/python3/dist-packages/tftsim/
grep -qx "$python_module" "$work/files" || fail "the package has the Python module in" \
  "$(grep -m1 '/tftsim/__init__.py$' "$work/files" || echo "no folder"), not in $python_module"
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

# Debian's checks: no error and no warning. What is left, its information, is listed.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$package" \
  >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
if grep -q '^[IP]: ' "$work/lintian.log"; then
  echo "lintian, left as they are:"
  grep '^[IP]: ' "$work/lintian.log"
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
# man finds every program's page, and each names its program.
for program in "$@" tftsim-start; do
  page=$(MANPATH="$work/root/usr/share/man" man -w "$program" 2>/dev/null) ||
    fail "man finds no page for $program"
  lexgrog "$page" | grep -q ": \"$program - ." || fail "the page $page does not name $program"
done
# The guides are those of the source.
while read -r guide; do
  cmp -s "$source/docs/$guide" "$work/root/usr/share/doc/tftsim/$guide" ||
    fail "/usr/share/doc/tftsim/$guide is not docs/$guide"
done <"$work/guides"
# The module as installed imports on Debian's interpreter and runs the model, from a folder that
# interpreter looks in; an install to /usr/local puts it in the one there.
/usr/bin/python3 -c 'import site; print("/\n".join(site.getsitepackages()) + "/")' \
  >"$work/site-folders"
looked_in() { grep -qx "${1%tftsim/}" "$work/site-folders"; }
looked_in "$python_module" || fail "Debian's interpreter does not look in ${python_module%tftsim/}"
PYTHONPATH="$work/root$python_module/.." /usr/bin/python3 -c \
  "import tftsim, numpy; assert tftsim.simulate(numpy.zeros((9, 30, 3), 'uint8')).perceived.shape == (9, 30, 3)" ||
  fail "the installed Python module does not run"
DESTDIR="$work/local" cmake --install "$build" --prefix /usr/local >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install --prefix /usr/local failed"; }
local_module=$(cd "$work/local" && find usr/local -path '*/tftsim/__init__.py' -printf '/%h/\n')
[ -n "$local_module" ] || fail "cmake --install to /usr/local installs no Python module"
looked_in "$local_module" || fail "cmake --install to /usr/local puts the module in" \
  "$local_module, where Debian's interpreter does not look"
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
