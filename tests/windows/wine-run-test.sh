#!/bin/bash
# wine-run.sh, with a stand-in for Wine: the output reaches CTest without CRs, the program's
# exit status is kept, and a program is started a second time only if it wrote nothing.
# Usage: wine-run-test.sh <path of wine-run.sh>
set -u
runner=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The stand-in counts its starts, and acts as its first argument says (on its nth start).
cat >"$scratch/wine" <<'STANDIN'
#!/bin/bash
starts=$(($(cat "$STARTS" 2>/dev/null || echo 0) + 1))
echo $starts >"$STARTS"
case $1 in
silent) exit 3 ;;
silent-once) [ $starts -eq 1 ] && exit 0; printf 'line one\r\nline two\r\n' ;;
writes-then-fails) printf 'partial\r\n'; exit 5 ;;
passes) printf '[  PASSED  ] 1 test.\r\n' ;;
esac
STANDIN
chmod +x "$scratch/wine"

failures=0
check() { # <case> <expected output> <expected status> <expected starts> <expect the notice: 0|1>
    local output status starts notice
    rm -f "$scratch/starts"
    output=$(STARTS=$scratch/starts KXR_WINE=$scratch/wine WINEPREFIX=$scratch/prefix \
        TMPDIR=$scratch bash "$runner" "$1" 2>"$scratch/stderr")
    status=$?
    starts=$(cat "$scratch/starts")
    notice=0
    grep -q "wine-run.sh: $1 ended (status [0-9]*) before it wrote anything" "$scratch/stderr" &&
        notice=1
    if [ "$output" != "$2" ] || [ $status -ne "$3" ] || [ "$starts" -ne "$4" ] ||
        [ $notice -ne "$5" ]; then
        echo "FAIL $1: output '$output' status $status starts $starts notice $notice;" \
            "expected '$2' $3 $4 $5"
        failures=$((failures + 1))
    fi
}
check passes '[  PASSED  ] 1 test.' 0 1 0
check writes-then-fails 'partial' 5 1 0
check silent-once $'line one\nline two' 0 2 1
check silent '' 3 2 1
# Nothing of the runner's own is left in the temporary folder.
left=$(find "$scratch" -name 'kxr-wine-run.*' | wc -l)
if [ "$left" -ne 0 ]; then
    echo "FAIL: $left temporary files left"
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "wine-run.sh: all cases as expected"
exit $((failures != 0))
