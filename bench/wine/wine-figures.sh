#!/usr/bin/env bash
# Figures of the Windows console under Wine beside the Qt console on Linux, on one virtual
# display: the size of the program, the time from starting it to its window, its resident memory
# and its processor time over 10 s of an open, idle port, the search with the keyboard on the
# last of four ports against the floor its fixed waits set (100 ms + 200 ms a port), and the time
# from Escape, with the keyboard connected, to the window gone and to the program's end.
#   bench/wine/wine-figures.sh <Linux build folder> <Windows build folder>
# The ports are keyboard emulators (kxr-sim) on pseudo-terminals: three silent, the last one
# answering, mapped as COM21..COM24 for Wine and linked as com21..com24 for Linux.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
# shellcheck source=bench/wine/session.sh
. "$(dirname "$0")/session.sh"
kxr_session_start
kxr_wine_prefix 21 22 23 24
kxr_links_only
for n in 21 22 23; do
    "$linux/bin/kxr-sim" --com $n --silent >"$scratch/sim$n.log" 2>&1 &
    kxr_session_track $!
done
"$linux/bin/kxr-sim" --com 24 >"$scratch/sim24.log" 2>&1 &
kxr_session_track $!
for n in 21 22 23 24; do
    until [ -L "$scratch/runtime/kxr-com/com$n" ]; do sleep 0.05; done
done

now_ms() { date +%s%3N; }
# Cpu ticks (user + system) of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }

# One console: "<name>" "<window caption>" <command...>
measure() {
    local name=$1 caption=$2
    shift 2
    local before start window reached pid
    before=$(grep -c 'rx \[Status?\]' "$scratch/sim24.log" || true)
    start=$(now_ms)
    "$@" >"$scratch/$name.log" 2>&1 &
    pid=$!
    until xdotool search --name "^$caption\$" >/dev/null 2>&1; do sleep 0.01; done
    window=$(now_ms)
    until [ "$(grep -c 'rx \[Status?\]' "$scratch/sim24.log" || true)" -gt "$before" ]; do
        sleep 0.01
    done
    # The probe of the keyboard's port (the 4th) has reached it; the console says "found" when
    # that probe's 200 ms wait is over, which cannot be seen from here.
    reached=$(now_ms)
    sleep 1
    # Wine runs the program as a process of its own name.
    local target=$pid
    if [ "$name" = wine ]; then
        target=$(pgrep -f 'kxr-vcom-test.exe' | head -1)
    fi
    local t0 t1 hz
    hz=$(getconf CLK_TCK)
    t0=$(ticks "$target")
    sleep 10
    t1=$(ticks "$target")
    printf '%-6s start to window %5d ms   search (k=4): 4th probe at the keyboard %5d ms, floor 700 ms, ratio %.3f   RSS %6d kB   CPU over 10 s idle %.2f s\n' \
        "$name" $((window - start)) $((reached - window)) "$(echo "($reached - $window) / 700" | bc -l)" \
        "$(rss_kb "$target")" "$(echo "($t1 - $t0) / $hz" | bc -l)"

    # Escape, as the user presses it with the window in front (a click on an empty spot of
    # the form first), the port open on the keyboard. The window's going is the X server's own
    # news of it (xev), taken as it comes; the program's end is looked for every 5 ms.
    local wid escape gone ended
    wid=$(xdotool search --name "^$caption\$" | head -1)
    xdotool mousemove --window "$wid" 450 40 click 1
    rm -f "$scratch/gone"
    mkfifo "$scratch/xev"
    stdbuf -oL xev -id "$wid" -event structure >"$scratch/xev" 2>/dev/null &
    local watcher=$!
    (
        while IFS= read -r line; do
            case $line in
            UnmapNotify* | DestroyNotify*)
                now_ms >"$scratch/gone"
                break
                ;;
            esac
        done <"$scratch/xev"
    ) &
    local reader=$!
    sleep 0.5
    escape=$(now_ms)
    xdotool key Escape
    ended=""
    while [ -z "$ended" ] && [ $(($(now_ms) - escape)) -lt 20000 ]; do
        kill -0 "$target" 2>/dev/null || ended=$(now_ms)
        sleep 0.005
    done
    wait "$reader" 2>/dev/null || true
    kill "$watcher" 2>/dev/null || true
    rm -f "$scratch/xev"
    gone=$(cat "$scratch/gone" 2>/dev/null || echo "$escape")
    printf '%-6s Escape to window gone %5d ms, to the program'"'"'s end %5d ms\n' "$name" \
        $((gone - escape)) $((${ended:-$escape} - escape))
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$target" != "$pid" ] && kill "$target" 2>/dev/null || true
    sleep 0.5
}

exe=$windows/bin/kxr-vcom-test.exe
x86_64-w64-mingw32-strip -o "$scratch/kxr-vcom-test.exe" "$exe"
printf 'kxr-vcom-test.exe: %d bytes as built, %d bytes stripped (as packed)\n' \
    "$(stat -c %s "$exe")" "$(stat -c %s "$scratch/kxr-vcom-test.exe")"
measure wine "KXR Virtual Com Test 0.80" "$wine" "$scratch/kxr-vcom-test.exe"
QT_QPA_PLATFORM=xcb measure qt "KXR Virtual Com Test 0.80" "$linux/bin/kxr-vcom-test"
