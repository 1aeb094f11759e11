#!/usr/bin/env bash
# The side-by-side flood: kxr-bench-peers on a virtual display, the Windows console under Wine
# when its build folder is given, CuteCom where it is installed.
#   bench/peers/side-by-side.sh <Linux build folder> [<Windows build folder>] [-- kxr-bench-peers options]
# The keyboard's pseudo-terminal is linked as com21 in a links folder of the run's own, which
# the Linux console alone sees and Wine maps as COM21. Everything runs at nice 19, or at
# $KXR_BENCH_NICE (0 for figures worth quoting on a machine shared with other work).
set -euo pipefail
linux=$(cd "$1" && pwd)
shift
windows=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    windows=$(cd "$1" && pwd)
    shift
fi
[ "${1:-}" = "--" ] && shift
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "side-by-side.sh: $tool is needed (apt-get install xvfb xdotool)" >&2; exit 1; }
done
# shellcheck source=bench/wine/session.sh
. "$(dirname "$0")/../wine/session.sh"
kxr_session_start
args=()
if [ -n "$windows" ]; then
    kxr_wine_prefix 21
    args=(--wine-exe "$windows/bin/kxr-vcom-test.exe" --wine "$wine")
fi
kxr_links_only
nice -n "${KXR_BENCH_NICE:-19}" "$linux/bin/kxr-bench-peers" --com 21 "${args[@]}" "$@"
