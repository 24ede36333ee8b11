#!/usr/bin/env bash
# Checks the Debian packages that ./package.sh built:
#   tests/package/package_test.sh [FOLDER]     (default build-deb)
# - both: lintian finds no error and no warning that is not overridden (with
#   its reason) in debian/*.lintian-overrides;
# - the game's: its menu entry (desktop-file-validate), its AppStream
#   metadata (appstreamcli validate) and an icon of each size it names;
# - the server's: its systemd unit (systemd-analyze verify, and its exposure
#   by systemd-analyze security within a limit).
# As root it also installs them as a user would (apt-get install ./FILE.deb):
# the installed game plays a scripted match and replays from its own data,
# exactly as recorded, writes nothing into its installation, and
# "apt-get purge" leaves no file behind; the server's command line from its
# unit, run by hand as an unprivileged user in a network namespace of the
# test's own, answers STUN and TURN with the secret made at installation,
# serves the page, makes no system call that the unit's filter would change
# and lets two pages meet (web/test/webrtc_netns.sh).
# Prints a line per check, and at the end "package test passed: N checks";
# exits 1 at the first failure. NETNS_PREFIX names the namespaces (bk).
set -uo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD
debs=$(realpath "${1:-build-deb}")
game_deb=$(ls "$debs"/brummelikasto_*_*.deb 2>/dev/null | head -n 1)
server_deb=$(ls "$debs"/brummelikasto-server_*_all.deb 2>/dev/null | head -n 1)
changes=$(ls "$debs"/*.changes 2>/dev/null | head -n 1)
if [ -z "$game_deb" ] || [ -z "$server_deb" ] || [ -z "$changes" ]; then
    echo "error: no packages in $debs: run ./package.sh first" >&2
    exit 1
fi
version=$(dpkg-deb -f "$game_deb" Version)
prefix=${NETNS_PREFIX:-bk}
checks=0
work=$(mktemp -d)
ns=
installed=
# Purges those of the two packages that are installed (apt-get refuses a
# name it knows nowhere).
purge_ours() {
    local ours
    ours=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' brummelikasto brummelikasto-server 2>/dev/null |
        awk '$1 != "un" { print $2 }')
    [ -z "$ours" ] || apt-get purge -y -qq $ours "$@" >"$work/apt" 2>&1
}
cleanup() {
    # A failed run leaves nothing installed either.
    [ -n "$installed" ] && purge_ours
    if [ -n "$ns" ]; then
        local pids
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

pass() {
    checks=$((checks + 1))
    echo "ok: $*"
}
fail() {
    echo "FAILED: $*"
    exit 1
}

# --- What the files say, without installing them ---

# lintian's every tag, warnings and overridden ones included, printed; an
# error or a warning not overridden fails.
lintian --fail-on error,warning --info --display-level '>=info' --show-overrides "$changes" >"$work/lintian" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian found an error or a warning not overridden"
pass "lintian: no error, every warning overridden with its reason"

mkdir "$work/game" "$work/server"
dpkg-deb -x "$game_deb" "$work/game" && dpkg-deb -x "$server_deb" "$work/server" || fail "cannot unpack the packages"
desktop=$(ls "$work"/game/usr/share/applications/*.desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate $(basename "$desktop")"
pass "desktop-file-validate $(basename "$desktop")"
metainfo=$(ls "$work"/game/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $(basename "$metainfo")"
pass "appstreamcli validate $(basename "$metainfo")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata has no release $version"
pass "the AppStream metadata names release $version"

# The icon the menu entry names, in every size of the theme, each a PNG of
# its own size.
icon=$(sed -n 's/^Icon=//p' "$desktop")
python3 - "$work/game/usr/share/icons/hicolor" "$icon" <<'PY' || fail "the icon theme's sizes of $icon"
import os, struct, sys
root, name = sys.argv[1], sys.argv[2]
sizes = [16, 24, 32, 48, 64, 128, 256, 512]
for size in sizes:
    path = os.path.join(root, f"{size}x{size}", "apps", name + ".png")
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (size, size):
        sys.exit(f"{path}: not a {size} x {size} PNG")
PY
pass "icon $icon in every size of the theme (16 to 512)"

unit=lib/systemd/system/brummelikasto-server.service
# Verified on this machine's system (its targets), with the unit's programs
# where the package puts them: the unpacked tree stands in until installed.
exposure=$(SYSTEMD_LOG_LEVEL=err systemd-analyze security --offline=true --threshold=20 "$work/server/$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' || fail "the unit's exposure is $exposure (over 1.5)"
pass "systemd-analyze security: exposure $exposure of 10 (at most 1.5)"

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: not root: the packages are not installed, run or purged"
    echo "package test passed: $checks checks"
    exit 0
fi

# --- Installed as a user would ---

# Every file where a package or its scripts may put one (the places the
# file system hierarchy gives to installed software, and what stands at the
# root), outside those that change by themselves, and the packages
# installed. Other places (/srv, /work, the checkout, where the other test
# groups write while this one runs) belong to the machine's own users.
snapshot() {
    {
    find / -mindepth 1 -maxdepth 1
    find /etc /usr /var /opt /boot -xdev \( -path /var/tmp -o -path /var/log -o -path /var/cache \
        -o -path /var/lib/apt -o -path /var/lib/dpkg \) -prune -o -print 2>/dev/null
    find /var/lib/dpkg/info
    } | sort
}
packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
export DEBIAN_FRONTEND=noninteractive
purge_ours
for left in /etc/brummelikasto /var/lib/brummelikasto-server /usr/share/games/brummelikasto; do
    [ -e "$left" ] && fail "$left is left from an earlier installation: remove it first"
done
snapshot >"$work/files-before"
packages >"$work/packages-before"

installed=yes
apt-get install -y -qq "$game_deb" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "apt-get install $(basename "$game_deb")"; }
pass "apt-get install ./$(basename "$game_deb")"
dpkg -L brummelikasto | sort >"$work/game-files"

# The installed game, started from an empty folder with an empty home: it
# finds its data without --data.
play=$work/play
mkdir -p "$play/home"
game() { (cd "$play" && HOME=$play/home XDG_CONFIG_HOME= XDG_DATA_HOME= PATH=/usr/games:/usr/bin:/bin timeout 120 "$@"); }
touch "$work/stamp"
sleep 1
[ "$(game brummelikasto --version)" = "brummelikasto $version" ] || fail "the installed game's --version"
pass "brummelikasto --version from /usr/games gives $version"
matches=$checkout/tests/fixtures/matches
# Played from its keys, the forest fixture's two matches are recorded again;
# each recording, and a kept one, plays back frame for frame as kept.
game brummelikasto --headless --script "$matches/forest.keys" --record "$play/replays" >"$work/run" 2>&1 ||
    { cat "$work/run"; fail "the installed game's scripted match"; }
recorded=("$play"/replays/*.bkr)
[ "${#recorded[@]}" -eq 2 ] || fail "the scripted match recorded ${#recorded[@]} replays, not 2"
pass "the installed game plays a scripted match from its own data and records it"
for i in 1 2; do
    game brummelikasto --headless --replay "${recorded[$((i - 1))]}" --frame-log "$play/forest-$i.frames" >"$work/run" 2>&1 ||
        { cat "$work/run"; fail "the installed game's replay of its recording $i"; }
    cmp -s "$play/forest-$i.frames" "$matches/forest-$i.frames" || fail "the recorded match $i shows other frames than kept"
done
pass "its two recordings play back frame for frame as the kept ones"
game brummelikasto --headless --replay "$matches/stadium-1.bkr" --frame-log "$play/stadium.frames" >"$work/run" 2>&1 ||
    { cat "$work/run"; fail "the installed game's replay of stadium-1.bkr"; }
cmp -s "$play/stadium.frames" "$matches/stadium-1.frames" || fail "stadium-1.bkr shows other frames than kept"
pass "a kept replay plays back frame for frame as recorded"
# Nothing was written into the installation, nor beside it.
dpkg --verify brummelikasto || fail "dpkg --verify: files of the installation changed"
changed=$(find /usr/games /usr/share/games /usr/share/doc/brummelikasto -newer "$work/stamp" 2>/dev/null)
[ -z "$changed" ] || fail "the game wrote into its installation: $changed"
pass "the game wrote nothing into its installation"
# The video export, where the game looks for it, starts with its libraries.
export_program=/usr/lib/brummelikasto/brummelikasto-export
if [ -e "$export_program" ]; then
    # Without its arguments it only tells how it is used.
    "$export_program" >"$work/run" 2>&1
    grep -q '^Usage: brummelikasto-export' "$work/run" || { cat "$work/run"; fail "$export_program does not start"; }
    pass "the video export $export_program starts with its libraries"
fi

apt-get install -y -qq "$server_deb" >"$work/apt" 2>&1 || { cat "$work/apt"; fail "apt-get install $(basename "$server_deb")"; }
pass "apt-get install ./$(basename "$server_deb")"
SYSTEMD_LOG_LEVEL=err systemd-analyze verify "/$unit" || fail "systemd-analyze verify /$unit"
pass "systemd-analyze verify /$unit"
secret=/var/lib/brummelikasto-server/turn-secret
[ "$(stat -c '%U %a' "$secret")" = "root 600" ] && [ "$(stat -c '%U %a' "$(dirname "$secret")")" = "root 700" ] ||
    fail "the TURN secret is not readable by root only"
grep -qE '^[A-Za-z0-9]{48}$' "$secret" || fail "the TURN secret is not 48 letters and digits"
pass "the TURN secret made at installation is readable by root only"

# The unit's command line by hand, with what systemd would give it: the
# settings file, the secret as a credential, a runtime folder of its own and
# an unprivileged user.
command=$(sed -n 's/^ExecStart=//p' "/$unit")
environment=$(sed -n 's/^EnvironmentFile=//p' "/$unit")
[ -x "$command" ] && [ -f "$environment" ] || fail "the unit's ExecStart or EnvironmentFile is missing"
service=$work/service
mkdir -p "$service/credentials" "$service/runtime"
install -m 400 -o nobody "$secret" "$service/credentials/turn-secret"
chown nobody "$service/runtime" && chmod 700 "$service/runtime" "$service/credentials" && chown nobody "$service/credentials"
chmod 711 "$work"
environment="set -a; . $environment; set +a; export CREDENTIALS_DIRECTORY=$service/credentials RUNTIME_DIRECTORY=$service/runtime"
drop="setpriv --reuid=nobody --regid=nogroup --clear-groups --no-new-privs"
serve="$environment; exec $drop $command"
# Once with a certificate for TURN over TLS (copied for the service by
# ExecStartPre, as root) and traced, so that its system calls can be held
# against the unit's filter.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls-key.pem" -out "$work/tls-cert.pem" -days 2 \
    -subj /CN=localhost >/dev/null 2>&1 && chmod 600 "$work/tls-key.pem" || fail "cannot make a certificate"
pre=$(sed -n 's/^ExecStartPre=+//p' "/$unit")
traced="$environment TLS_CERTIFICATE=$work/tls-cert.pem TLS_KEY=$work/tls-key.pem; $pre || exit 1;
exec strace -f -qq -o $work/trace $drop $command"

ns=$prefix-package-$$
ip netns add "$ns" || fail "cannot make a network namespace"
ip netns exec "$ns" bash -c "
    ip link set lo up
    ($traced) >$work/server.log 2>&1 &
    tracer=\$!
    for _ in \$(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/8000) 2>/dev/null && break; sleep 0.1; done
    sleep 0.5
    timeout 20 python3 $checkout/tests/package/turn_probe.py 127.0.0.1 3478 $secret &&
        timeout 10 python3 -c 'import sys, urllib.request; page = urllib.request.urlopen(\"http://127.0.0.1:8000/\", timeout=5).read(); sys.exit(b\"brummelikasto.js\" not in page)' &&
        echo | timeout 10 openssl s_client -connect 127.0.0.1:5349 -CAfile $work/tls-cert.pem -verify_return_error 2>&1 |
        grep -q 'Verify return code: 0 (ok)'
    status=\$?
    kill \$(pgrep -P \$tracer) \$tracer
    wait
    exit \$status" >"$work/probe" 2>&1
status=$?
cat "$work/probe"
ip netns del "$ns"
ns=
[ "$status" -eq 0 ] || { cat "$work/server.log"; fail "the service's command line: STUN, TURN, TLS or the page"; }
pass "the unit's command lines as an unprivileged user answer STUN and TURN with the secret, TURN over TLS, and serve the page"
grep -qF "$(cat "$secret")" "$work/server.log" && fail "the service logged its secret"
python3 tests/package/syscall_check.py "/$unit" "$work/trace" setpriv || fail "the service's system calls and the unit's filter"
pass "the service's system calls are within the unit's filter (or fail there anyway)"

SERVE=$serve NETNS_PREFIX=$prefix timeout 240 bash web/test/webrtc_netns.sh /usr/share/brummelikasto-server/site >"$work/webrtc" 2>&1
status=$?
n=$(sed -n 's/^webrtc test passed: \([0-9]*\) checks.*/\1/p' "$work/webrtc" | tail -n 1)
[ "$status" -eq 0 ] && [ -n "$n" ] || { cat "$work/webrtc"; fail "two pages meeting through the installed server"; }
pass "two pages meet and play through the installed server ($n checks of web/test/webrtc_netns.sh)"

# Purged, the two leave nothing: the same files as before, and the same
# packages once those they brought with them go too.
packages >"$work/packages-installed"
brought=$(comm -13 "$work/packages-before" "$work/packages-installed" | grep -vx -e brummelikasto -e brummelikasto-server)
purge_ours $brought ||
    { cat "$work/apt"; fail "apt-get purge"; }
installed=
packages >"$work/packages-after"
cmp -s "$work/packages-before" "$work/packages-after" || fail "the packages differ after the purge"
snapshot >"$work/files-after"
if ! cmp -s "$work/files-before" "$work/files-after"; then
    diff "$work/files-before" "$work/files-after" | head -n 40
    fail "apt-get purge left files behind or took others"
fi
pass "apt-get purge brummelikasto brummelikasto-server${brought:+ (and $(echo $brought))} leaves the same files as before ($(wc -l <"$work/files-after") compared)"

echo "The game's package ($(basename "$game_deb")) installs:"
sed 's/^/  /' "$work/game-files"
echo "package test passed: $checks checks"
