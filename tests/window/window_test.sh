#!/usr/bin/env bash
# The real window under Xvfb: a picture shown in the game's window must reach
# the display with the palette's colours, at 4:3, letterboxed when the window
# is not 4:3; a waiting window must cost next to no CPU; keys typed on the X
# display must reach the game. Then the game itself: its logo, the greeting
# boxes, the main menu compared with a headless run of the same keys, and
# the way out through the menu, with sound through SDL's dummy audio driver;
# the game on a machine with no audio device: a window, no stop, and one
# line saying there is no sound. Last, under a window manager: full screen,
# Alt+Enter, and a scale too large for the desktop.
#
#   window_test.sh GAME_BINARY DATA_DIR
#
# SHOW_PICTURE names the helper program (default: next to the tests).
set -euo pipefail

game=$1
data=$2
show=${SHOW_PICTURE:-$(dirname "$game")/tests/show_picture}

# A display of the test's own, whatever else runs beside it (scripts/xvfb.sh).
. "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1280x1024 || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/brummelikasto-window-XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
say() { echo "window_test: $*"; }
fail() {
    echo "window_test: FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- Helpers ---------------------------------------------------------------

# Waits until the program's window is shown; prints its id.
wait_for_window() {
    local pid=$1 id=""
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || return 1
        id=$(xdotool search --onlyvisible --name '^Brummelikasto$' 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until FILE holds a line matching PATTERN.
wait_for_line() {
    local file=$1 pattern=$2
    for _ in $(seq 1 100); do
        grep -q "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Waits for the process (a child of this shell) to end; sets exit_code to its
# exit code, or to "timeout".
wait_for_exit() {
    local pid=$1 seconds=$2
    exit_code=timeout
    for _ in $(seq 1 $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exit_code=0
            wait "$pid" || exit_code=$?
            return 0
        fi
        sleep 0.1
    done
}

# Sets X, Y, WIDTH, HEIGHT of the window, X and Y on the screen (under a
# window manager's frame too).
window_geometry() {
    eval "$(xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ {print "X=" $NF}
        /Absolute upper-left Y:/ {print "Y=" $NF}
        /Width:/ {print "WIDTH=" $NF}
        /Height:/ {print "HEIGHT=" $NF}')"
}

give_focus() {
    xdotool mousemove --window "$1" 20 20 >/dev/null 2>&1 || true
    xdotool windowfocus "$1" >/dev/null 2>&1 || true
    sleep 0.2
}

screenshot() { import -window root -depth 8 "ppm:$1"; }

# check_picture NAME WINDOW_ID EXPECTED [show_picture --check options]
check_picture() {
    local name=$1 id=$2 expected=$3
    shift 3
    window_geometry "$id"
    screenshot "$work/$name.ppm"
    local report
    if report=$("$show" --check "$work/$name.ppm" --window "$X" "$Y" "$WIDTH" "$HEIGHT" --expect "$expected" "$@"); then
        say "$name: ${WIDTH}x${HEIGHT} window: $report"
    else
        fail "$name: ${WIDTH}x${HEIGHT} window: $report"
        cp "$work/$name.ppm" "${TMPDIR:-/tmp}/brummelikasto-window-$name.ppm" 2>/dev/null || true
    fi
}

# CPU use of a process over a few seconds, in per cent of one core.
cpu_percent() {
    local pid=$1 seconds=$2 tck before after
    tck=$(getconf CLK_TCK)
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    echo $(((after - before) * 100 * 100 / (tck * seconds)))  # hundredths of a per cent
}

# A screen waiting for a key must stay under 2% of a core. Where a bare loop
# of 1 ms sleeps already costs about that much (a loaded or sandboxed
# machine), it may cost no more than twice such a loop.
check_idle_cpu() {
    local name=$1 pid=$2 use reference limit
    # Both measured at the same time, under the same load.
    "$show" --idle-reference 5 >"$work/reference.txt" &
    local reference_pid=$!
    use=$(cpu_percent "$pid" 5)
    wait "$reference_pid" || true
    reference=$(cat "$work/reference.txt")
    limit=$((reference * 2))
    [ "$limit" -lt 200 ] && limit=200
    local text="$(percent "$use") of a core (a bare 1 ms sleep loop: $(percent "$reference"))"
    if [ "$use" -le "$limit" ]; then
        say "$name: waiting for a key uses $text"
    else
        fail "$name: waiting for a key uses $text"
    fi
}

percent() { echo "$(($1 / 100)).$(printf %02d $(($1 % 100)))%"; }

# --- Phase 1: a picture in the window --------------------------------------

# show_one NAME SCALE WHAT: shows the picture, checks it, presses Space.
show_one() {
    local name=$1 scale=$2 what=$3 pid id
    "$show" --scale "$scale" "$what" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    pids+=("$pid")
    if ! id=$(wait_for_window "$pid") || ! wait_for_line "$work/$name.out" READY; then
        fail "$name: no window: $(cat "$work/$name.err")"
        return
    fi
    sleep 0.3
    local expected=$what
    check_picture "$name" "$id" "$expected"
    window_geometry "$id"
    if [ "$WIDTH" -ne $((320 * scale)) ] || [ "$HEIGHT" -ne $((240 * scale)) ]; then
        fail "$name: window is ${WIDTH}x${HEIGHT}, not $((320 * scale))x$((240 * scale))"
    fi
    if [ "$name" = pattern ]; then
        sleep 1
        check_idle_cpu "$name" "$pid"
        # Wider than 4:3: bars left and right; taller: bars above and below.
        xdotool windowsize "$id" 900 480
        sleep 0.5
        check_picture "$name-wide" "$id" "$expected" --bars
        xdotool windowsize "$id" 500 600
        sleep 0.5
        check_picture "$name-tall" "$id" "$expected" --bars
    fi
    give_focus "$id"
    xdotool key space
    wait_for_exit "$pid" 10
    if [ "$exit_code" != 0 ]; then
        fail "$name: a key press did not end the picture (exit $exit_code)"
    elif ! grep -q "KEY 57" "$work/$name.out"; then
        fail "$name: the key did not arrive as Space: $(cat "$work/$name.out")"
    else
        say "$name: Space arrived and ended the picture"
    fi
    # A still picture is drawn again only when the window needs it.
    local presents
    presents=$(sed -n 's/^PRESENTS //p' "$work/$name.out")
    if [ -n "$presents" ] && [ "$presents" -le 10 ]; then
        say "$name: the still picture was drawn $presents times"
    else
        fail "$name: the still picture was drawn ${presents:-?} times"
    fi
}

phase_picture() {
    show_one pattern 2 --pattern
    if [ -f "$data/logo.pcx" ]; then
        show_one logo 3 "$data/logo.pcx"
    else
        say "no $data/logo.pcx: the logo picture is not shown on its own"
    fi
}

# --- Phase 2: the game -------------------------------------------------------

# start_sounding_game NAME AUDIO_DRIVER: starts the game with SDL's audio driver, waits
# for its window and checks its logo; sets the caller's pid and id.
start_sounding_game() {
    local name=$1 driver=$2
    (cd "$work" && SDL_AUDIODRIVER=$driver exec "$game" --data "$data" --config "$work/$name.toml" --scale 2 \
        --event-log "$work/$name.events") \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    pids+=("$pid")
    if ! id=$(wait_for_window "$pid"); then
        fail "$name: no window: $(cat "$work/$name.err")"
        return 1
    fi
    sleep 0.5
    check_picture "$name-logo" "$id" "$data/logo.pcx"
}

phase_game() {
    local pid id
    # The same keys headless give the picture the window must show.
    cat >"$work/keys.txt" <<'KEYS'
500 down A
580 up A
1000 down SPACE
1080 up SPACE
1500 down SPACE
1580 up SPACE
3500 shot menu.png
KEYS
    if ! (cd "$work" && "$game" --headless --data "$data" --script keys.txt >"$work/headless.out" 2>&1); then
        fail "game: the headless run failed: $(cat "$work/headless.out")"
        return
    fi
    if [ ! -f "$work/menu.png" ]; then
        fail "game: the headless run took no shot"
        return
    fi

    start_sounding_game game dummy || return
    sleep 1
    check_idle_cpu game-logo "$pid"
    give_focus "$id"
    xdotool key a
    sleep 1
    xdotool key space
    sleep 1
    xdotool key space
    sleep 1.5
    check_picture game-menu "$id" "$work/menu.png"
    check_picture game-menu-panel "$id" "$work/menu.png" --region 100 70 250 121
    # POIS, then POIS HETI!
    for _ in 1 2 3 4; do
        xdotool key Down
        sleep 0.3
    done
    xdotool key Return
    sleep 1
    xdotool key Down
    sleep 0.3
    xdotool key Return
    wait_for_exit "$pid" 10
    if grep -q 'no sound' "$work/game.err"; then
        fail "game: no sound through SDL's dummy audio driver: $(cat "$work/game.err")"
    fi
    # The window's event log: the menu's ticks as they were heard, in
    # microseconds since the start, in order.
    local moves confirms
    moves=$(grep -c ' - menu move$' "$work/game.events" || true)
    confirms=$(grep -c ' - menu confirm$' "$work/game.events" || true)
    if [ "$moves" -ge 5 ] && [ "$confirms" -ge 2 ] && sort -n -c "$work/game.events" 2>/dev/null &&
        [ "$(head -n 1 "$work/game.events" | cut -d' ' -f1)" -gt 1000000 ]; then
        say "game: the event log has the menu's $moves moves and $confirms choices in order"
    else
        fail "game: the event log: $(head -c 600 "$work/game.events")"
    fi
    if [ "$exit_code" = 0 ]; then
        say "game: left through the menu with exit code 0"
    else
        fail "game: leaving through the menu gave exit $exit_code"
    fi
}

# --- Phase 3: full screen under a window manager ----------------------------

# Sets SCREEN_WIDTH and SCREEN_HEIGHT of the display.
screen_size() {
    read -r SCREEN_WIDTH SCREEN_HEIGHT < <(xdotool getdisplaygeometry)
}

# start_game NAME ARGS...: the game in the work folder; sets pid and id, or
# fails and returns 1.
start_game() {
    local name=$1
    shift
    (cd "$work" && exec "$game" --data "$data" --config "$work/$name.toml" "$@") >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    pids+=("$pid")
    if ! id=$(wait_for_window "$pid"); then
        fail "$name: no window: $(cat "$work/$name.err")"
        return 1
    fi
}

# check_whole_screen NAME: the window covers the screen.
check_whole_screen() {
    window_geometry "$id"
    if [ "$WIDTH" -ne "$SCREEN_WIDTH" ] || [ "$HEIGHT" -ne "$SCREEN_HEIGHT" ]; then
        fail "$1: the window is ${WIDTH}x${HEIGHT} on a ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen"
    fi
}

phase_fullscreen() {
    local pid id
    if ! command -v openbox >/dev/null; then
        fail "fullscreen: no window manager (openbox) to try it under"
        return
    fi
    openbox >/dev/null 2>&1 &
    local wm=$!
    pids+=("$wm")
    sleep 0.5
    screen_size
    start_game fullscreen --fullscreen || return
    sleep 0.7
    # The whole screen, the picture at 4:3 in its middle, bars beside it.
    check_whole_screen fullscreen
    check_picture full-logo "$id" "$data/logo.pcx" --bars
    # Alt+Enter leaves full screen and is no key of the game: the logo,
    # which any key ends, stays.
    give_focus "$id"
    xdotool key alt+Return
    sleep 0.7
    window_geometry "$id"
    if [ "$WIDTH" -ge "$SCREEN_WIDTH" ] && [ "$HEIGHT" -ge "$SCREEN_HEIGHT" ]; then
        fail "fullscreen: Alt+Enter left the window at ${WIDTH}x${HEIGHT}"
    fi
    check_picture windowed-logo "$id" "$data/logo.pcx"
    # The player's switch is kept in the settings.
    grep -q "^fullscreen = false" "$work/fullscreen.toml" ||
        fail "fullscreen: Alt+Enter was not kept in the settings"
    xdotool key alt+Return
    sleep 0.7
    check_whole_screen "fullscreen after Alt+Enter twice"
    grep -q "^fullscreen = true" "$work/fullscreen.toml" ||
        fail "fullscreen: the second Alt+Enter was not kept in the settings"
    check_picture full-again-logo "$id" "$data/logo.pcx" --bars
    kill "$pid" 2>/dev/null || true
    wait_for_exit "$pid" 10

    # A scale larger than the desktop: the largest that fits, and a line.
    start_game big --scale 16 || return
    sleep 0.5
    window_geometry "$id"
    if [ "$WIDTH" -gt "$SCREEN_WIDTH" ] || [ "$HEIGHT" -gt "$SCREEN_HEIGHT" ] || [ $((WIDTH * 3)) -ne $((HEIGHT * 4)) ]; then
        fail "scale 16: a ${WIDTH}x${HEIGHT} window on a ${SCREEN_WIDTH}x${SCREEN_HEIGHT} screen"
    elif ! grep -q "does not fit the desktop" "$work/big.out"; then
        fail "scale 16: nothing said about the smaller scale: $(cat "$work/big.out")"
    else
        say "scale 16: a ${WIDTH}x${HEIGHT} window and: $(cat "$work/big.out")"
    fi
    check_picture big-logo "$id" "$data/logo.pcx"
    kill "$pid" 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
}

# No sound driver, and ALSA with no such device (as on a machine without a
# sound card, where ALSA itself would write about nine lines first).
phase_no_sound_device() {
    local pid id lines name
    for name in silent silent-alsa; do
        if [ "$name" = silent ]; then
            start_sounding_game "$name" no-such-driver || continue
        else
            AUDIODEV=brummelikasto-no-such-device start_sounding_game "$name" alsa || continue
        fi
        wait_for_line "$work/$name.err" 'no sound' || true
        sleep 0.2
        lines=$(grep -c 'no sound' "$work/$name.err" || true)
        if [ "$lines" = 1 ] && [ "$(wc -l <"$work/$name.err")" = 1 ]; then
            say "$name: the game runs silently after one line: $(cat "$work/$name.err")"
        else
            fail "$name: expected one 'no sound' line, got: $(cat "$work/$name.err")"
        fi
        kill "$pid" 2>/dev/null || true
    done
}

phase_picture
if [ -x "$game" ] && [ -f "$data/logo.pcx" ] && [ -f "$data/kauppa.pcx" ]; then
    phase_game
    phase_no_sound_device
    phase_fullscreen
else
    fail "the game or its data is missing ($game, $data)"
fi

if [ "$failures" -ne 0 ]; then
    echo "window_test: $failures check(s) failed" >&2
    exit 1
fi
say "all checks passed"
