#!/usr/bin/env bash
# Takes the screens shown in docs/GUIDE.md from the scripted console: each
# key script NAME.keys here is played on fresh demo books (ledger DEMO in
# C:\BOOKS, the clock at 2026-11-20 10:00) and the screen left when its keys
# run out is written to NAME.txt; then every block of the guide between
# "<!-- capture NAME -->" and "<!-- /capture -->" is refreshed from NAME.txt.
#
#   capture.sh BINDIR          rewrite the captures and the guide
#   capture.sh BINDIR --check  take them afresh elsewhere and compare; status 1
#                              and the differences when they disagree
set -euo pipefail
bin=$(cd "$1" && pwd)
mode=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
guide="$here/../GUIDE.md"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-captures.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ "$mode" = --check ]; then out="$work/out"; else out="$here"; fi
mkdir -p "$out"

for keys in "$here"/*.keys; do
  name=$(basename "$keys" .keys)
  run="$work/run-$name"
  mkdir -p "$run/BOOKS" "$run/tmp"
  "$bin/kestrel-demo" "$run/BOOKS" >/dev/null
  (cd "$run/BOOKS" && env -i PATH="$PATH" HOME="$run" TMPDIR="$run/tmp" LANG=C.UTF-8 \
     KESTREL_CONSOLE=script KESTREL_KEYS="$keys" KESTREL_SCREEN="$run/screen" \
     KESTREL_CLOCK="2026-11-20 10:00:00" KESTREL_DRIVES="C=$run" "$bin/KESTRL" </dev/null >/dev/null)
  # the screen after "=== end", without trailing blanks and blank last rows
  awk 'found { print } /^=== end / { found = 1 }' "$run/screen" | sed 's/ *$//' |
    awk '{ rows[NR] = $0 } $0 != "" { last = NR } END { for (i = 1; i <= last; i++) print rows[i] }' >"$out/$name.txt"
done

# the guide with its capture blocks refreshed
awk -v dir="$out" '
  /^<!-- capture [A-Za-z0-9_-]+ -->$/ {
    print; name = $3; print "```text"
    file = dir "/" name ".txt"
    while ((getline line < file) > 0) print line
    close(file); print "```"; skipping = 1; next
  }
  /^<!-- \/capture -->$/ { skipping = 0 }
  !skipping { print }
' "$guide" >"$work/GUIDE.md"

if [ "$mode" = --check ]; then
  status=0
  for f in "$out"/*.txt; do
    diff -u "$here/$(basename "$f")" "$f" || status=1
  done
  diff -u "$guide" "$work/GUIDE.md" || status=1
  [ $status = 0 ] || echo "The guide's captures are stale: run 'make guide-captures' and commit the result." >&2
  exit $status
fi
cp "$work/GUIDE.md" "$guide"
echo "captures written in $here, guide refreshed"
