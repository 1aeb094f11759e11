# shellcheck shell=bash
# Sourced by the benchmarks that run whole programs on a virtual display against pseudo-terminal
# ports, the Windows console under Wine among them. Gives:
#   kxr_session_start      a scratch folder ($scratch, removed on exit), Xvfb ($DISPLAY) and the
#                          Wine settings for a prefix of its own ($WINEPREFIX, not made yet);
#                          on exit every process handed to kxr_session_track ends, the prefix's
#                          wineserver stops and the scratch folder goes
#   kxr_wine_prefix N...   makes the prefix: COMN leads to the link comN of the links folder
#                          below, COM1 nowhere, Wine's windows unmanaged, its server kept running
#   kxr_links_only         the links folder $XDG_RUNTIME_DIR/kxr-com, the only ports the Linux
#                          console sees (KXR_PORTMAP_LINKS_ONLY=1)
#   kxr_session_track PID  a process to end on exit
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
kxr_session_pids=()

kxr_session_cleanup() {
    for p in "${kxr_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    "$server" -k >/dev/null 2>&1 || true
    rm -rf "$scratch"
}

kxr_session_track() {
    kxr_session_pids+=("$1")
}

kxr_session_start() {
    scratch=$(mktemp -d)
    export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap kxr_session_cleanup EXIT
    mkfifo "$scratch/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$scratch/display" >/dev/null 2>&1 &
    kxr_session_track $!
    local display
    read -r display <"$scratch/display"
    export DISPLAY=:$display
    mkdir -m 700 "$scratch/runtime"
}

kxr_wine_prefix() {
    mkdir -p "$WINEPREFIX"
    "$server" -p >/dev/null 2>&1
    "$wine" wineboot --init >/dev/null 2>&1
    local n
    for n in "$@"; do
        "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ \
            /d "$scratch/runtime/kxr-com/com$n" /f >/dev/null 2>&1
    done
    # Wine maps COM1 to the machine's /dev/ttyS0 by itself: lead it nowhere, so that it fails to
    # open at once and the mapped ports are the only ones probed.
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$scratch/nowhere" /f \
        >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    "$server" -k || true
    "$server" -w || true
    "$server" -p >/dev/null 2>&1
    "$wine" reg query 'HKCU\Software\Wine\X11 Driver' >/dev/null 2>&1 # starts Wine's services
}

kxr_links_only() {
    export XDG_RUNTIME_DIR=$scratch/runtime KXR_PORTMAP_LINKS_ONLY=1
}
