#!/usr/bin/env bash
# Starts the emulated keyboard, then the console, which finds it by itself. Closing the console
# stops the emulator. Usage: tools/run-console.sh <folder with kxr-sim and kxr-vcom-test>
#                            [kxr-sim options...]
set -euo pipefail

bin=${1:?usage: run-console.sh <bin folder> [kxr-sim options...]}
shift

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-console: no display (DISPLAY and WAYLAND_DISPLAY are empty); run it under a virtual display: sudo apt-get install xvfb && xvfb-run -a ./dev run" >&2
    exit 3
fi
for program in kxr-sim kxr-vcom-test; do
    if [ ! -x "$bin/$program" ]; then
        echo "run-console: $bin/$program is missing; build first (./dev build)" >&2
        exit 2
    fi
done

work=$(mktemp -d)
sim=""
relay=""
finish() {
    # The emulator removes its link when it gets SIGTERM.
    [ -n "$sim" ] && kill -TERM "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    [ -n "$relay" ] && wait "$relay" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The emulator reports through a pipe so that the console starts only once its link exists;
# the rest of its report (the state picture after each command) goes on to this terminal.
mkfifo "$work/sim"
"$bin/kxr-sim" "$@" >"$work/sim" 2>&1 &
sim=$!
exec 3<"$work/sim"
found=""
while IFS= read -r -t 10 line <&3; do
    echo "$line"
    case $line in
        *"keyboard on COM"*) found=yes; break ;;
    esac
done
if [ -z "$found" ]; then
    echo "run-console: the emulator did not start" >&2
    exit 1
fi
cat <&3 &
relay=$!
exec 3<&-

"$bin/kxr-vcom-test"
