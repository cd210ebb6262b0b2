#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says.
#
#   tests/check_format.sh          list every file that would change, with the
#                                  change, and exit 1; exit 0 when all are clean
#   tests/check_format.sh --fix    format those files in place
#
# It uses Debian's clang-format 14 (package clang-format): another version lays
# some lines out differently, so it is refused rather than trusted. Set
# CLANG_FORMAT to name the program. The files are the *.h and *.cc files that
# git tracks, or, outside a git checkout, those found outside build directories.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-}"
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then clang_format="$candidate"; break; fi
  done
fi
if [ -z "$clang_format" ] || ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "$0: clang-format not found (Debian: apt-get install clang-format)" >&2
  exit 2
fi
version="$("$clang_format" --version)"
case "$version" in
  *"clang-format version 14."*) ;;
  *) echo "$0: needs clang-format 14, found: $version" >&2; exit 2 ;;
esac

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z -- '*.h' '*.cc')
else
  while IFS= read -r -d '' f; do files+=("$f"); done < \
    <(find . \( -name 'build' -o -name 'build-*' -o -name '.git' \) -prune -o \
            -type f \( -name '*.h' -o -name '*.cc' \) -print0 | sort -z)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "$0: no C++ sources found" >&2
  exit 2
fi

if [ "$fix" -eq 1 ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=0
changed_lines=0
for f in "${files[@]}"; do
  if ! change="$("$clang_format" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" -)"; then
    unformatted=$((unformatted + 1))
    changed_lines=$((changed_lines + $(tail -n +3 <<<"$change" | grep -c '^-' || true)))
    printf '%s\n' "$change"
  fi
done
if [ "$unformatted" -gt 0 ]; then
  echo "$0: $unformatted of ${#files[@]} files are not formatted ($changed_lines lines would change);" \
       "run $0 --fix" >&2
  exit 1
fi
echo "$0: all ${#files[@]} C++ sources are formatted"
