#!/bin/bash
# Runs a cross-built Windows program under Wine, for CTest (CMAKE_CROSSCOMPILING_EMULATOR).
# Without WINEPREFIX it uses a prefix of its own in the temporary folder, never ~/.wine: the
# registry tests write (and remove) scratch keys in the prefix's registry.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/kxr-wine-$(id -u)}"
: "${WINEDEBUG:=-all}"
# No Mono or Gecko install prompt when the prefix is created: the tests need neither.
: "${WINEDLLOVERRIDES:=mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

wine=${KXR_WINE:-}
if [ -z "$wine" ]; then
    for w in /usr/lib/wine/wine64 wine64 wine; do
        if command -v "$w" >/dev/null 2>&1; then
            wine=$w
            break
        fi
    done
fi
if [ -z "$wine" ]; then
    echo "wine-run.sh: no Wine found (install the Debian package wine64)" >&2
    exit 127
fi

# A server that outlives each test program keeps Wine's own services running between tests:
# a cold start costs seconds, a warm one a tenth. It ends a minute after the last program.
# The services are started here, with their output to /dev/null: started by a test program they
# would inherit its output pipe and hold it open, and CTest would wait for them until its
# timeout. The lock makes parallel tests wait for the first one's start.
server=$(dirname "$(command -v "$wine")")/wineserver64
[ -x "$server" ] || server=$(dirname "$(command -v "$wine")")/wineserver
if [ -x "$server" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        command -v flock >/dev/null 2>&1 && flock 9
        # Exit status 0: no server ran for this prefix, this one is new.
        if "$server" -p60 >/dev/null 2>&1 9>&-; then
            "$wine" wineboot </dev/null >/dev/null 2>&1 9>&-
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Windows programs end their lines with CR LF; CTest reads the test list from this output and
# would take the CR into each test's name. The program's exit status is kept.
#
# Now and then (a few times in thousands of starts, with no message even from Wine) a program
# ends while Wine is still starting it, before its first line: the test never ran. Only then is
# it started once more, and the output says so; a program that wrote anything is never rerun.
set -o pipefail
written=$(mktemp "${TMPDIR:-/tmp}/kxr-wine-run.XXXXXX")
trap 'rm -f "$written"' EXIT
for attempt in 1 2; do
    status=0
    "$wine" "$@" | tr -d '\r' | tee "$written" || status=$?
    if [ -s "$written" ] || [ $attempt -eq 2 ]; then
        break
    fi
    echo "wine-run.sh: $1 ended (status $status) before it wrote anything; starting it again" >&2
done
exit $status
