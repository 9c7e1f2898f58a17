#!/bin/bash
# The Debian package of the build: its files (the programs, the manual pages, the README,
# the completion) and dependencies that dpkg-shlibdeps computed. Built into a temporary
# folder, so the build tree gets no package of its own.
# Usage: package_test.sh BUILD_DIR
set -u
BUILD=$(realpath "$1")
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb is not installed (scripts/install-deps installs it)"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-package.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(find "$out" -maxdepth 1 -name 'vantolix_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/vantolix ./usr/bin/vcm-sim ./usr/share/man/man1/vantolix.1 ./usr/share/man/man1/vcm-sim.1 \
    ./usr/share/doc/vantolix/README.md ./usr/share/bash-completion/completions/vantolix; do
    grep -qxF -- "$f" <<<"$contents" || fail "$f is not in the package: $contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libncursesw6* ]] || fail "the dependencies were not computed: \"$depends\""
echo "PASS ($(basename "$deb"): Depends: $depends)"
