#!/usr/bin/env bash
# Fails, listing the files, when a C++ file of the project differs from .clang-format.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
present=()
for file in "${files[@]}"; do [ -f "$file" ] && present+=("$file"); done
files=("${present[@]}")
# One clang-format for every file (a process per file took a minute on a loaded machine);
# each difference it reports starts with the file's name.
report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
if [ "$status" -ne 0 ]; then
  echo "not formatted as .clang-format says (run clang-format -i on them):"
  printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: .*/  \1/p' | sort -u
  # clang-format's own failure (a file it cannot read, say) names no line: show it whole.
  printf '%s\n' "$report" | grep -q ': error: code should be clang-formatted' \
    || printf '%s\n' "$report"
  exit 1
fi
echo "${#files[@]} files formatted"
