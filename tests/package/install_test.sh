#!/bin/bash
# cmake --install into a temporary prefix gives a working program, both manual pages
# (compressed, readable with man, without warnings), the user's guide with the copyright
# and the changelog, and the bash completion.
# Usage: install_test.sh BUILD_DIR
set -u
export LC_ALL=C.UTF-8   # sorting and matching as on any machine, whatever locale the caller has
BUILD=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantolix-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for f in bin/vantolix bin/vcm-sim share/man/man1/vantolix.1.gz share/man/man1/vcm-sim.1.gz \
    share/doc/vantolix/GUIDE.md share/doc/vantolix/copyright share/doc/vantolix/changelog.gz \
    share/bash-completion/completions/vantolix \
    share/bash-completion/completions/vcm-sim; do
    [ -s "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/vantolix" ] && [ -x "$prefix/bin/vcm-sim" ] || fail "the programs are not executable"
[ "$("$prefix/bin/vantolix" --version)" = "VANTOLIX 6.00d" ] || fail "the installed vantolix --version"
"$prefix/bin/vcm-sim" --help | grep -q -- "--link" || fail "the installed vcm-sim --help"
for page in vantolix vcm-sim; do
    man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q OPTIONS || fail "man -l $page.1 shows no OPTIONS"
    warnings=$(man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page.1: $warnings"
done
# Every option the programs list in --help is in their manual page.
for program in vantolix vcm-sim; do
    page=$(man -l "$prefix/share/man/man1/$program.1.gz" 2>/dev/null)
    for option in $("$prefix/bin/$program" --help | grep -o -E -- '--[a-z0-9][a-z0-9-]*' | sort -u); do
        grep -qF -- "$option" <<<"$page" || fail "$option of $program --help is not in $program.1.gz"
    done
done
echo "PASS"
