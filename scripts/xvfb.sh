# Sourced: a virtual X display of the caller's own for the window's tests and
# benchmarks.
#
#   start_xvfb SIZE [DISPLAY]    e.g. start_xvfb 1280x1024 (or :241)
#
# Without DISPLAY the X server itself takes a display number that is free
# (-displayfd), so two scripts started at once never share one; with DISPLAY
# it refuses a number already in use. The server keeps running when its last
# client goes (-noreset): one that resets between two clients refuses the
# connection of a client that comes during the reset. Exports DISPLAY and
# sets XVFB_PID; stop_xvfb ends that server.
start_xvfb() {
    local size=$1 asked=${2:-} numberFile
    numberFile=$(mktemp "${TMPDIR:-/tmp}/brummelikasto-xvfb-XXXXXX")
    if [ -n "$asked" ]; then
        if [ -e "/tmp/.X11-unix/X${asked#:}" ] || [ -e "/tmp/.X${asked#:}-lock" ]; then
            echo "display $asked is in use" >&2
            rm -f "$numberFile"
            return 1
        fi
        Xvfb "$asked" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    else
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
    fi
    XVFB_PID=$!
    local number=${asked#:}
    for _ in $(seq 1 200); do
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            rm -f "$numberFile"
            return 1
        fi
        [ -z "$asked" ] && number=$(tr -dc 0-9 <"$numberFile")
        if [ -n "$number" ] && [ -S "/tmp/.X11-unix/X$number" ] && DISPLAY=:$number xdpyinfo >/dev/null 2>&1; then
            rm -f "$numberFile"
            export DISPLAY=:$number
            return 0
        fi
        sleep 0.05
    done
    echo "Xvfb did not answer" >&2
    rm -f "$numberFile"
    stop_xvfb
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
