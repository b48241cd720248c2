#!/usr/bin/env bash
# The C++ sources of the tree follow its .clang-format: prints the files that do not and fails.
# check-format.sh ROOT [CLANG_FORMAT]
set -euo pipefail
root=$1
tool=${2:-clang-format}
cd "$root"
folders=()
for folder in bench src tests tools; do [ -d "$folder" ] && folders+=("$folder"); done
# This check's own badly formatted fixture is left out of the tree's run.
report=$(find "${folders[@]}" -path tests/format/fixtures -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0 |
    xargs -0 -P "$(nproc)" -n 40 "$tool" --dry-run 2>&1 | grep -E '^[^ ].*: (warning|error):' || true)
if [ -n "$report" ]; then
    echo "$report" | sed -E 's/:[0-9]+:[0-9]+: .*//' | sort -u | sed 's/^/not formatted: /'
    echo "run: clang-format -i on the files above" >&2
    exit 1
fi
echo "every source is formatted"
