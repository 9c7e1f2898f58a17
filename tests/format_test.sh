#!/bin/bash
# The sources are laid out as .clang-format says: fails, naming each file, when
# clang-format-14 would change one.
# Usage: format_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1
FORMAT=$(command -v clang-format-14 || command -v clang-format) || { echo "FAIL: clang-format-14 is not installed" >&2; exit 1; }
changed=()
while IFS= read -r -d '' file; do
    "$FORMAT" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || changed+=("$file")
done < <(find src sim tests fuzz bench \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#changed[@]} -gt 0 ]; then
    echo "FAIL: clang-format would change ${#changed[@]} files (run clang-format-14 -i on them):" >&2
    printf '  %s\n' "${changed[@]}" >&2
    exit 1
fi
echo "PASS"
