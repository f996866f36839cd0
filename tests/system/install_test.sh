#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a blank in its path) and
# uses it as a user would: kestrel --version and --help, the manual page, a
# scripted session through the installed kestrel that creates a ledger in
# the data directory, the tools through their links, and the uninstall by
# the manifest.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
src=$2
version=$3
t=$(mktemp -d "${TMPDIR:-/tmp}/kestrel install.XXXXXX")
manifest="$build/install_manifest.txt"
# the build's own manifest (of a real install) is kept as it was
saved=""
if [ -f "$manifest" ]; then saved="$t/manifest.saved"; cp "$manifest" "$saved"; fi
cleanup() {
  if [ -n "$saved" ]; then cp "$saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$t"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$t/pre fix"
cmake --install "$build" --prefix "$prefix" >"$t/install.log" || { cat "$t/install.log"; fail "cmake --install"; }
cp "$manifest" "$t/manifest"

for f in bin/kestrel bin/ledgercheck bin/ledgerrepair bin/ledgerjournal bin/ledgerimport bin/kestrel-demo \
         libexec/kestrel/KESTRL libexec/kestrel/KESTRLC1.OVL libexec/kestrel/KESTRLC2.OVL \
         libexec/kestrel/KESTRLC3.OVL libexec/kestrel/KESTRLC4.OVL share/man/man1/kestrel.1 share/doc/KESTREL/GUIDE.md; do
  case $f in share/*) [ -f "$prefix/$f" ] ;; *) [ -x "$prefix/$f" ] ;; esac || fail "$f not installed"
  grep -qxF "$prefix/$f" "$t/manifest" || fail "$f not in the manifest"
done

# the programs and the tools are installed stripped (no debug sections, no
# symbol table) while the build tree keeps its own copies whole; the
# session and the tools below run the stripped ones
if command -v readelf >/dev/null; then
  for f in bin/kestrel libexec/kestrel/KESTRL libexec/kestrel/KESTRLC1.OVL libexec/kestrel/KESTRLC2.OVL \
           libexec/kestrel/KESTRLC3.OVL libexec/kestrel/KESTRLC4.OVL libexec/kestrel/ledgercheck \
           libexec/kestrel/ledgerrepair libexec/kestrel/ledgerjournal libexec/kestrel/ledgerimport \
           libexec/kestrel/kestrel-demo; do
    sections=$(readelf -S --wide "$prefix/$f") || fail "readelf $f"
    ! grep -qE '[.](debug_[a-z_]+|symtab)\b' <<<"$sections" || fail "$f installed with debug sections or symbols"
    # read whole before the match: grep -q leaving a pipe early would fail
    # readelf with SIGPIPE under pipefail
    whole=$(readelf -S --wide "$build/bin/$(basename "$f")") || fail "readelf of the build tree's $(basename "$f")"
    grep -qE '[.]symtab\b' <<<"$whole" || fail "the build tree's $(basename "$f") was stripped"
  done
fi

# --version and --help answer without the screens and make no directory
export HOME="$t/home" XDG_DATA_HOME="$t/data"
mkdir -p "$HOME"
v=$("$prefix/bin/kestrel" --version) || fail "--version status"
[ "$v" = "kestrel $version" ] || fail "--version said: $v"
help=$("$prefix/bin/kestrel" --help) || fail "--help status"
grep -q "XDG_DATA_HOME" <<<"$help" || fail "--help"
[ ! -e "$XDG_DATA_HOME" ] || fail "--help made the data directory"
set +e; "$prefix/bin/kestrel" --bogus 2>/dev/null; st=$?; set -e
[ $st = 2 ] || fail "a wrong option gave status $st"

# the manual page renders
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/kestrel.1" 2>&1) || fail "man -l"
  grep -q "KESTREL_PRINTER" <<<"$page" || fail "manual page"
  grep -q "EXIT STATUS" <<<"$page" || fail "manual page"
  grep -q "KESTREL $version" <<<"$page" || fail "manual page without the version $version"
fi

# a scripted session from an unrelated directory: the ledger goes into the
# data directory, made by kestrel, and nowhere else
mkdir -p "$t/elsewhere"
cd "$t/elsewhere"
export KESTREL_CONSOLE=script KESTREL_CLOCK="2026-03-15 09:05:00"
export KESTREL_KEYS="$t/keys" KESTREL_SCREEN="$t/screen"
printf '%s' '{Enter}BOOKS{Enter}Household accounts{Enter}{Enter}12-31-26{Enter}{Space}{Space}' >"$KESTREL_KEYS"
"$prefix/bin/kestrel" 2>"$t/err" || { cat "$t/err"; fail "session status"; }
grep -q "no ledger in $XDG_DATA_HOME/kestrel yet" "$t/err" || fail "no notice of the empty data directory: $(cat "$t/err")"
grep -q "MAIN MENU" "$t/screen" || fail "the session did not reach the main menu"
for e in GL ACD BUG TRD ACI TRI; do [ -f "$XDG_DATA_HOME/kestrel/BOOKS.$e" ] || fail "BOOKS.$e not in the data directory"; done
[ -z "$(ls -A "$t/elsewhere")" ] || fail "files left in the current directory: $(ls -A)"
[ ! -e "$src/BOOKS.GL" ] && [ ! -e "$src/home/BOOKS.GL" ] || fail "a ledger was written into the checkout"
said=$("$prefix/bin/ledgercheck" "$XDG_DATA_HOME/kestrel" BOOKS) || fail "ledgercheck through its link: status"
grep -q "^LEDGER OK" <<<"$said" || fail "ledgercheck through its link"

# the demo through the installed tools, opened by kestrel --home in a
# directory with a blank in its name
books="$t/my books"
"$prefix/bin/kestrel-demo" "$books" >/dev/null || fail "kestrel-demo"
rm -f "$KESTREL_SCREEN"
printf '%s' '{Enter}DEMO{Enter}' >"$KESTREL_KEYS"
"$prefix/bin/kestrel" --home "$books" 2>"$t/err" || fail "demo session"
grep -q "HARBOUR STREET HARDWARE" "$KESTREL_SCREEN" || fail "the demo did not open"
grep -q "BOOKS ARE IN BALANCE" "$KESTREL_SCREEN" || fail "the demo is not in balance"
[ ! -s "$t/err" ] || fail "notice although a ledger is there: $(cat "$t/err")"

# uninstall: removing the manifest's files leaves no file in the prefix
tr '\n' '\0' <"$t/manifest" | xargs -0 rm -f --
left=$(find "$prefix" \( -type f -o -type l \) | head -5)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "install test passed"
