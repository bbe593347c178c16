#!/usr/bin/env bash
# The man page passes groff's checks with every warning on, and names every
# option --help lists.
set -u
ansiview=$1
page=$2
fail() { echo "FAIL: $*"; exit 1; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
options=$("$ansiview" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | sed 's/^[ ,]//' | sort -u)
[ -n "$options" ] || fail "--help listed no option"
for option in $options; do
    grep -qE -- "(^|[^A-Za-z-])$option([^A-Za-z-]|$)" <<<"$text" || fail "the man page lacks $option"
done
echo "every option is in the page"
