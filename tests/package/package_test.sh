#!/bin/bash
# The Debian package as scripts/package makes it, built from the source tree into a
# temporary folder (the build trees get no package of their own): its files (the
# programs, the compressed manual pages, the user's guide, copyright and changelog, the
# completion), dependencies that dpkg-shlibdeps computed, stripped programs built with
# the distribution's hardening, and no error or warning from lintian.
# Usage: package_test.sh SOURCE_DIR
set -u
export LC_ALL=C.UTF-8   # sorting and matching as on any machine, whatever locale the caller has
SOURCE=$(realpath "$1")
for tool in dpkg-deb dpkg-buildflags readelf lintian; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-package.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$SOURCE/scripts/package" "$out/build" >"$out/package.log" 2>&1 || { tail -n 30 "$out/package.log" >&2; fail "scripts/package failed"; }
deb=$(find "$out/build" -maxdepth 1 -name 'vantolix_*.deb' | head -n 1)
[ -n "$deb" ] || fail "no .deb was made"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/vantolix ./usr/bin/vcm-sim ./usr/share/man/man1/vantolix.1.gz ./usr/share/man/man1/vcm-sim.1.gz \
    ./usr/share/doc/vantolix/GUIDE.md ./usr/share/doc/vantolix/copyright ./usr/share/doc/vantolix/changelog.gz \
    ./usr/share/bash-completion/completions/vantolix ./usr/share/bash-completion/completions/vcm-sim; do
    grep -qxF -- "$f" <<<"$contents" || fail "$f is not in the package: $contents"
done
# The developers' README and uncompressed manual pages stay out.
! grep -qE 'README|\.1$' <<<"$contents" || fail "the package holds $(grep -E 'README|\.1$' <<<"$contents")"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libncursesw6* ]] || fail "the dependencies were not computed: \"$depends\""

root="$out/root"
dpkg-deb -x "$deb" "$root"
for f in vantolix.1 vcm-sim.1; do
    gzip -dc "$root/usr/share/man/man1/$f.gz" | cmp -s - "$SOURCE/doc/$f" || fail "$f.gz is not the manual page $f"
done
[ "$("$root/usr/bin/vantolix" --version)" = "VANTOLIX 6.00d" ] || fail "the packaged vantolix --version"
for program in vantolix vcm-sim; do
    binary="$root/usr/bin/$program"
    sections=$(readelf -SW "$binary")
    ! grep -qE '\.(symtab|debug_info|comment) ' <<<"$sections" || fail "$program is not stripped"
    dynamic=$(readelf -dW "$binary")
    grep -q 'BIND_NOW' <<<"$dynamic" && grep -q 'Flags:.*PIE' <<<"$dynamic" || fail "$program: no bindnow or no PIE: $(grep FLAGS <<<"$dynamic")"
    readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -qE '__[a-z_]+_chk' <<<"$symbols" || fail "$program calls no fortified function"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
done

# lintian's errors and warnings fail; its informational tags are shown.
lintian --display-info --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1
status=$?
report=$(grep -v 'running with root privileges' "$out/lintian.log")
[ -z "$report" ] || printf 'lintian:\n%s\n' "$report"
[ "$status" -eq 0 ] && ! grep -qE '^[EW]: ' <<<"$report" || fail "lintian finds errors or warnings in $(basename "$deb")"
echo "PASS ($(basename "$deb"): Depends: $depends)"
