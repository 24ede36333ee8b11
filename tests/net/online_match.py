#!/usr/bin/env python3
"""Two headless games on this machine play an online match against each other.

The host waits on a UDP port; the guest joins it, straight or through the
project's fault relay (tools/netfault: loss, delay with jitter, duplicates,
reordering), or from another network namespace over a lossy, delayed link
(tests/net/netns.sh). Both run in real time from key scripts: greeting, shop
(each side picks at once), arena (the host), a stretch of match in which the
guest pauses and the host resumes, then the host pauses and leaves.

Checked: every frame both sides confirmed has the same world checksum on
both, both confirmed the same frames, the two replay files are byte for byte
the same and play back as recorded, and the guest was told that the host
left. With --kill-guest the guest is killed during the match instead, and the
host must tell the lost connection and go on. Prints the rollbacks and the
bytes per second each side sent.

Exit 0 on success, 1 on a failed check, 77 when the setting cannot be made
here (no network namespaces).
"""
import argparse
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tap(lines, at, key, hold=80):
    lines.append((at, "down", key))
    lines.append((at + hold, "up", key))


def match_keys(lines, start, end, rng, keys):
    """Held keys that change every few hundred milliseconds."""
    up, down, left, right, grab = keys
    t = start
    held = set()
    while t < end:
        wanted = set()
        wanted.add(rng.choice([up, down, None]))
        wanted.add(rng.choice([left, right, None, None]))
        if rng.random() < 0.5:
            wanted.add(grab)
        wanted.discard(None)
        for k in sorted(held - wanted):
            lines.append((t, "up", k))
        for k in sorted(wanted - held):
            lines.append((t, "down", k))
        held = wanted
        t += rng.randint(150, 600)
    for k in sorted(held):
        lines.append((end, "up", k))


def script_text(lines, quit_at, shots=None):
    lines = sorted(lines, key=lambda x: x[0])
    out = ["# written by online_match.py"]
    events = [(at, f"{at} {what} {key}") for at, what, key in lines]
    if shots:
        events += [(t, f"{t} shot {shots}-{t:06d}.png") for t in range(500, quit_at, 500)]
    for _, line in sorted(events, key=lambda e: e[0]):
        out.append(line)
    out.append(f"{quit_at} quit")
    return "\n".join(out) + "\n"


def past_the_greeting(*scripts):
    """Past the logo and the two greeting boxes."""
    for s in scripts:
        tap(s, 400, "SPACE")
        tap(s, 1200, "ENTER")
        tap(s, 2000, "ENTER")


def scripts(seed, kill_guest, shots=None, slack=0, change_after=False):
    """The host's and the guest's key scripts (milliseconds of real time)."""
    rng = random.Random(seed)
    host, guest = [], []
    past_the_greeting(host, guest)
    # The shop: the host takes paddle 2, the guest paddle 3.
    tap(host, 4200 + slack, "RIGHT")
    tap(guest, 4200 + slack, "D")
    tap(guest, 5000 + slack, "D")
    tap(host, 5800 + slack, "ENTER")
    tap(guest, 5900 + slack, "ENTER")
    # The arena: the host takes the second one.
    tap(host, 9000 + slack, "RIGHT")
    tap(host, 10000 + slack, "ENTER")
    # The match, from about 11.5 s on.
    match_keys(host, 12000 + slack, 18000 + slack, rng, ("UP", "DOWN", "LEFT", "RIGHT", "P"))
    match_keys(guest, 12000 + slack, 18000 + slack, rng, ("W", "S", "A", "D", "TAB"))
    if kill_guest:
        match_keys(host, 18000 + slack, 30000 + slack, rng, ("UP", "DOWN", "LEFT", "RIGHT", "P"))
        match_keys(guest, 18000 + slack, 30000 + slack, rng, ("W", "S", "A", "D", "TAB"))
        return script_text(host, 40000 + slack, shots and shots + "/host"), script_text(guest, 30000 + slack, shots and shots + "/guest")
    tap(host, 15000 + slack, "F2", hold=1200)  # the link's line on the host's screen
    tap(guest, 18500 + slack, "ESC")     # the guest pauses both
    tap(host, 20000 + slack, "ENTER")    # the host goes on: TAKAISIN PELIIN
    match_keys(host, 21000 + slack, 27000 + slack, rng, ("UP", "DOWN", "LEFT", "RIGHT", "P"))
    match_keys(guest, 21000 + slack, 27000 + slack, rng, ("W", "S", "A", "D", "TAB"))
    tap(host, 27500 + slack, "ESC")      # the host pauses both
    tap(host, 28700 + slack, "DOWN")     # POIS PELISTÄ
    tap(host, 29200 + slack, "ENTER")
    tap(guest, 33000 + slack, "ENTER")   # the guest's box: the host left
    if change_after:
        # Into the options from the main menu, and "MAALIPOTKU" off.
        tap(guest, 35000 + slack, "DOWN")
        tap(guest, 35500 + slack, "ENTER")
        tap(guest, 36500 + slack, "ENTER")
        return script_text(host, 35000 + slack, shots and shots + "/host"), script_text(guest, 38000 + slack, shots and shots + "/guest")
    return script_text(host, 35000 + slack, shots and shots + "/host"), script_text(guest, 35000 + slack, shots and shots + "/guest")


def greeting_and_shop(host, guest):
    """Both past the greeting; in the shop the host takes paddle 2, the guest paddle 1."""
    past_the_greeting(host, guest)
    tap(host, 4200, "RIGHT")
    tap(host, 5800, "ENTER")
    tap(guest, 5900, "ENTER")


def pinned_scripts(seed, how):
    """The guest stops at a frame of the match but goes on sending (--test-pin-at).
    With how == "esc" the host presses Esc while it waits, and leaves from
    the menu; with "wait" it waits until the link is given up for silence."""
    rng = random.Random(seed)
    host, guest = [], []
    greeting_and_shop(host, guest)
    tap(host, 9000, "RIGHT")
    tap(host, 10000, "ENTER")
    match_keys(host, 12000, 16000, rng, ("UP", "DOWN", "LEFT", "RIGHT", "P"))
    if how == "esc":
        tap(host, 17000, "ESC")     # frame 240 is about 15.5 s in
        tap(host, 18000, "DOWN")    # POIS PELISTÄ
        tap(host, 18500, "ENTER")
    tap(host, 30000, "ENTER")       # the box after the match
    return script_text(host, 32000), script_text(guest, 32000)


def left_waiting_scripts():
    """The guest, waiting for the host's arena, leaves by Esc and its menu."""
    host, guest = [], []
    greeting_and_shop(host, guest)
    tap(guest, 8000, "ESC")
    tap(guest, 8500, "DOWN")    # POIS PELISTÄ
    tap(guest, 9000, "ENTER")
    tap(host, 12000, "ENTER")   # the host's box: the other left
    return script_text(host, 14000), script_text(guest, 14000)


def left_shop_scripts():
    """In the shop the guest opens the menu by Esc and goes on choosing
    (TAKAISIN PELIIN: the Enter that closes the menu takes no paddle), then
    opens it again and leaves; the host, having chosen, is told."""
    host, guest = [], []
    past_the_greeting(host, guest)
    tap(host, 4200, "RIGHT")
    tap(host, 5000, "ENTER")
    tap(guest, 4200, "ESC")
    tap(guest, 5000, "ENTER")   # TAKAISIN PELIIN
    tap(guest, 6500, "ESC")
    tap(guest, 7000, "DOWN")    # POIS PELISTÄ
    tap(guest, 7500, "ENTER")
    tap(host, 11000, "ENTER")   # the host's box: the other left
    return script_text(host, 13000), script_text(guest, 13000)


def mismatch_scripts():
    """Past the greeting, then the refusal's box on both sides."""
    scripts = []
    for _ in range(2):
        s = []
        past_the_greeting(s)
        tap(s, 9000, "ENTER")
        scripts.append(script_text(s, 11000))
    return scripts


def changed_data(work, game):
    """A copy of the game's data files with one paddle's picture changed."""
    source = os.path.join(os.path.dirname(os.path.abspath(game)), "data")
    target = f"{work}/other-data"
    shutil.copytree(source, target)
    with open(f"{target}/LAUTA1.BOO", "r+b") as f:
        f.seek(40)
        byte = f.read(1)
        f.seek(40)
        f.write(bytes([byte[0] ^ 0x11]))
    return target


def confirmed(path):
    frames = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4 and parts[1] == "confirmed":
                frames[int(parts[2])] = int(parts[3])
    return frames


def figures(stderr):
    m = re.findall(r"online: .*frames confirmed.*", stderr)
    return "\n       ".join(m) if m else "(no figures)"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--netfault")
    ap.add_argument("--netns", help="tests/net/netns.sh: play across two namespaces")
    ap.add_argument("--loss", type=int, default=0)
    ap.add_argument("--delay", type=int, default=0)
    ap.add_argument("--jitter", type=int, default=0)
    ap.add_argument("--duplicate", type=int, default=0)
    ap.add_argument("--reorder", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--kill-guest", action="store_true")
    ap.add_argument("--desync", action="store_true",
                    help="the host's world starts apart: both must stop the match and save a report")
    ap.add_argument("--mismatch", action="store_true",
                    help="the guest's data files differ: both must refuse the game")
    ap.add_argument("--guest-input-delay", type=int,
                    help="the guest's own input delay in frames (the host keeps its default)")
    ap.add_argument("--slack", type=int, default=0,
                    help="milliseconds more for the connection and the menus (a slow, lossy link)")
    ap.add_argument("--pin-guest", choices=["esc", "wait"],
                    help="the guest stops at frame 240 of the match but goes on sending; the host leaves "
                         "by Esc, or waits until the link is given up")
    ap.add_argument("--flood", type=int, default=0,
                    help="a third party sends this many junk datagrams a second to the host's port "
                         "for 15 s from the kick-off (tools/junk_flood, --junk-flood)")
    ap.add_argument("--junk-flood", help="tools/junk_flood")
    ap.add_argument("--guest-settings", action="store_true",
                    help="the guest has a settings file with its own options; after the match it changes "
                         "one, and the file must keep the guest's own options, not the host's")
    ap.add_argument("--guest-fps", type=int,
                    help="the guest runs at another --fps: both must refuse the game")
    ap.add_argument("--guest-leaves-waiting", action="store_true",
                    help="the guest leaves by Esc while it waits for the host's arena")
    ap.add_argument("--guest-leaves-shop", action="store_true",
                    help="the guest leaves by Esc from the shop, after going on once")
    ap.add_argument("--keep", help="keep the run's files in this folder")
    ap.add_argument("--shots", action="store_true", help="a screenshot of each side every half second")
    a = ap.parse_args()

    work = tempfile.mkdtemp(prefix="online-match-")
    try:
        return run(a, work)
    finally:
        if a.keep:
            shutil.rmtree(a.keep, ignore_errors=True)
            shutil.copytree(work, a.keep)
        shutil.rmtree(work, ignore_errors=True)


GUEST_SETTINGS = "[options]\nshadows = false\n"


def game_command(a, work, side, extra):
    os.makedirs(f"{work}/{side}", exist_ok=True)
    if side == "guest" and a.guest_input_delay is not None:
        extra = extra + ["--input-delay", str(a.guest_input_delay)]
    settings = ["--defaults"]
    if side == "guest" and a.guest_settings:
        with open(f"{work}/guest.toml", "w") as f:
            f.write(GUEST_SETTINGS)
        settings = ["--config", f"{work}/guest.toml"]
    return [a.game, "--headless", "--real-time", "--no-sound"] + settings + [
            "--script", f"{work}/{side}.keys", "--record", f"{work}/{side}",
            "--event-log", f"{work}/{side}.log"] + extra


def run(a, work):
    shots = None
    if a.shots:
        shots = f"{work}/shots"
        os.makedirs(shots, exist_ok=True)
    if a.mismatch or a.guest_fps:
        host_keys, guest_keys = mismatch_scripts()
    elif a.pin_guest:
        host_keys, guest_keys = pinned_scripts(a.seed, a.pin_guest)
    elif a.guest_leaves_waiting:
        host_keys, guest_keys = left_waiting_scripts()
    elif a.guest_leaves_shop:
        host_keys, guest_keys = left_shop_scripts()
    else:
        host_keys, guest_keys = scripts(a.seed, a.kill_guest, shots, a.slack, a.guest_settings)
    guest_extra = ["--data", changed_data(work, a.game)] if a.mismatch else []
    if a.pin_guest:
        guest_extra = ["--test-pin-at", "240"]
    if a.guest_fps:
        guest_extra = ["--fps", str(a.guest_fps)]
    if a.guest_leaves_shop:
        guest_extra = ["--log-texts"]
    with open(f"{work}/host.keys", "w") as f:
        f.write(host_keys)
    with open(f"{work}/guest.keys", "w") as f:
        f.write(guest_keys)
    port = free_udp_port()
    relay = None
    if a.netns:
        # Both games in their own namespace: the script runs them and waits.
        host = game_command(a, work, "host", ["--host", str(port)])
        guest = game_command(a, work, "guest", ["--join", f"@HOST@:{port}"])
        cmd = ["bash", a.netns, "run", str(a.loss), str(a.delay), str(a.jitter), "--"] + host + ["--"] + guest
        with open(f"{work}/netns.out", "w") as out:
            r = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, timeout=120)
        text = open(f"{work}/netns.out").read()
        if r.returncode == SKIP:
            print(text)
            print("skipped: network namespaces cannot be made here")
            return SKIP
        host_err = guest_err = text
        host_rc = guest_rc = r.returncode
    else:
        join_port = port
        if a.netfault:
            join_port = free_udp_port()
            relay = subprocess.Popen(
                [a.netfault, "--listen", f"127.0.0.1:{join_port}", "--to", f"127.0.0.1:{port}",
                 "--loss", str(a.loss), "--delay", str(a.delay), "--jitter", str(a.jitter),
                 "--duplicate", str(a.duplicate), "--reorder", str(a.reorder), "--seed", str(a.seed),
                 "--seconds", "90"],
                stdout=open(f"{work}/relay.out", "w"), stderr=subprocess.STDOUT)
        host_extra = ["--test-desync"] if a.desync else []
        host_p = subprocess.Popen(game_command(a, work, "host", ["--host", str(port)] + host_extra),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        time.sleep(0.3)
        guest_p = subprocess.Popen(game_command(a, work, "guest", ["--join", f"127.0.0.1:{join_port}"] + guest_extra),
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        flood = None
        if a.flood:
            time.sleep(11)
            flood = subprocess.Popen([a.junk_flood, str(port), str(a.flood), "15"],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if a.kill_guest:
            time.sleep(22 + a.slack / 1000)
            guest_p.send_signal(signal.SIGKILL)
        try:
            host_err, _ = host_p.communicate(timeout=90)
            guest_err, _ = guest_p.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            host_p.kill()
            guest_p.kill()
            print("FAILED: a game did not end by itself")
            return 1
        finally:
            if relay:
                relay.send_signal(signal.SIGTERM)
                relay.wait(timeout=10)
            if flood:
                print((flood.communicate(timeout=30)[0] or "").strip())
        host_rc, guest_rc = host_p.returncode, guest_p.returncode
        with open(f"{work}/host.out", "w") as f:
            f.write(host_err)
        with open(f"{work}/guest.out", "w") as f:
            f.write(guest_err)

    failures = []
    if a.mismatch or a.guest_fps:
        why = "another frame rate" if a.guest_fps else "other rules or data files"
        for side, rc, out in (("host", host_rc, host_err), ("guest", guest_rc, guest_err)):
            if rc != 0:
                failures.append(f"the {side} ended with {rc}: {out}")
            if "do not fit together: " + why not in out:
                failures.append(f"the {side} did not refuse the other: {out}")
            if [f for f in os.listdir(f"{work}/{side}") if f.endswith(".bkr")]:
                failures.append(f"the {side} recorded a match")
        print("both sides refused the game: " + ("no" if failures else "yes"))
        for f in failures:
            print("FAILED: " + f)
        return 1 if failures else 0
    if a.netns:
        print(f"both:  {figures(host_err)}")
    else:
        print(f"host:  {figures(host_err)}")
        if not a.kill_guest:
            print(f"guest: {figures(guest_err)}")
    if relay:
        print("relay: " + open(f"{work}/relay.out").read().strip().replace("\n", "; "))
    if host_rc != 0:
        failures.append(f"the host ended with {host_rc}: {host_err}")

    if a.desync:
        for side, rc, out in (("host", host_rc, host_err), ("guest", guest_rc, guest_err)):
            if rc != 0:
                failures.append(f"the {side} ended with {rc}: {out}")
            m = re.search(r"the worlds went apart at frame (\d+); report: (\S+)", out)
            if not m:
                failures.append(f"the {side} did not stop at the desync: {out}")
                continue
            report = open(m.group(2)).read()
            if f"frame: {m.group(1)}" not in report or "other side:" not in report or ".bkr" not in report:
                failures.append(f"the {side}'s report lacks the frame, the checksums or the replay: {report}")
            print(f"{side}: apart at frame {m.group(1)}")
        for f in failures:
            print("FAILED: " + f)
        return 1 if failures else 0

    if a.guest_leaves_shop:
        # The menu of the shop, never that of the wait after a paddle taken.
        texts = open(f"{work}/guest.log", encoding="utf-8").read()
        if "TAKAISIN PELIIN" not in texts or "JATKA ODOTUSTA" in texts:
            failures.append("the guest's Esc in the shop did not open the shop's menu, or its Enter took a paddle")
    if a.guest_leaves_waiting or a.guest_leaves_shop:
        if "online: this side left" not in guest_err:
            failures.append("the guest's Esc did not lead out of the wait: " + guest_err)
        if "the other side left" not in host_err:
            failures.append("the host was not told that the guest left: " + host_err)
        print(f"the guest left {'the shop' if a.guest_leaves_shop else 'while waiting'}: "
              + ("yes" if not failures else "no"))
        for f in failures:
            print("FAILED: " + f)
        return 1 if failures else 0
    if a.pin_guest:
        # The guest stops at frame 240 (about 16 s into the run); the host
        # waits at most its prediction window past it.
        h = confirmed(f"{work}/host.log")
        if not h or max(h) > 240 + 12:
            failures.append(f"the host confirmed frames up to {max(h) if h else None}")
        if a.pin_guest == "esc":
            if "this side left the match" not in host_err:
                failures.append("the host's Esc did not lead out of the match: " + host_err)
            if "connection was lost" in host_err:
                failures.append("the host did not leave by its menu: " + host_err)
        else:
            if "connection was lost" not in host_err:
                failures.append("the host did not give up on the pinned guest: " + host_err)
        print(f"pinned guest ({a.pin_guest}): the host confirmed {len(h)} frames and "
              + ("left" if "this side left" in host_err else "gave up" if "connection was lost" in host_err else "stayed"))
        for f in failures:
            print("FAILED: " + f)
        return 1 if failures else 0

    h = confirmed(f"{work}/host.log")
    if len(h) < 300:
        failures.append(f"the host confirmed only {len(h)} frames")
    # About 900 at full pace; half the pace would be about 450.
    if a.flood and len(h) < 700:
        failures.append(f"under the flood the host confirmed only {len(h)} frames (about 900 at full pace)")
    if a.kill_guest:
        if "connection was lost" not in host_err:
            failures.append("the host did not tell the lost connection: " + host_err)
    else:
        if guest_rc != 0:
            failures.append(f"the guest ended with {guest_rc}: {guest_err}")
        g = confirmed(f"{work}/guest.log")
        differing = [f for f in h.keys() & g.keys() if h[f] != g[f]]
        if differing:
            failures.append(f"{len(differing)} confirmed frames differ, the first {min(differing)}")
        if h.keys() != g.keys():
            failures.append(f"the sides confirmed {len(h)} and {len(g)} frames")
        if "the other side left" not in guest_err:
            failures.append("the guest did not tell that the host left: " + guest_err)
        hr = [f for f in os.listdir(f"{work}/host") if f.endswith(".bkr")]
        gr = [f for f in os.listdir(f"{work}/guest") if f.endswith(".bkr")]
        if len(hr) != 1 or len(gr) != 1:
            failures.append(f"replays: host {hr}, guest {gr}")
        else:
            hb = open(f"{work}/host/{hr[0]}", "rb").read()
            gb = open(f"{work}/guest/{gr[0]}", "rb").read()
            if hb != gb:
                failures.append("the two replay files differ")
            back = subprocess.run([a.game, "--headless", "--defaults", "--no-sound", "--replay",
                                   f"{work}/host/{hr[0]}"], capture_output=True, text=True, timeout=60)
            if back.returncode != 0:
                failures.append(f"the replay does not play back as recorded ({back.returncode}): {back.stderr}")
        print(f"confirmed frames: {len(h)}, all equal on both sides: {not differing}")
        if a.guest_settings:
            kept = open(f"{work}/guest.toml").read()
            if "shadows = false" not in kept or "goal_kick = false" not in kept:
                failures.append("the guest's settings after the online game are not its own: " + kept)
            else:
                print("the guest's settings kept its own options: yes")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
