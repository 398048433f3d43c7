#!/usr/bin/env bash
# Every test that ctest lists has a name made of words: a parameterised case is named by its name
# generator, never by the bytes of its parameter ("GetParam() = 40-byte object <...>") or by a
# bare index.
#   test_names_read_as_words.sh BUILD_DIR
set -euo pipefail
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "no tests listed" >&2; exit 1; }
bad=$(grep -E 'GetParam|object <|/[0-9]+$|[^A-Za-z0-9_./-]' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "test names that do not read as words:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "$(wc -l <<<"$names") test names read as words"
