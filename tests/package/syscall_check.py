#!/usr/bin/python3
"""Checks a service's system calls, traced with strace -f, against the
SystemCallFilter= of its systemd unit: a call outside the filter is
refused there (SystemCallErrorNumber=EPERM), so each such call must already
have failed with EPERM in the trace, or the sandbox would change what the
service does.

    syscall_check.py UNIT TRACE [SKIP]

Calls of SKIP (a program the trace starts with, such as setpriv, that the
unit does not run) before it executes the next program are not counted.
Prints the calls outside the filter and exits 1 when one of them succeeded
or failed otherwise.
"""

import functools
import re
import subprocess
import sys


@functools.lru_cache(None)
def expand(name):
    """The system calls a name of the filter stands for (@group or a call)."""
    if not name.startswith("@"):
        return frozenset([name])
    out = subprocess.run(["systemd-analyze", "syscall-filter", name], capture_output=True, text=True, check=True)
    calls = set()
    for line in out.stdout.splitlines()[1:]:
        item = line.strip()
        if item and not item.startswith("#"):
            calls |= expand(item)
    return frozenset(calls)


def allowed_calls(unit):
    allowed, denied = None, set()
    for line in open(unit):
        match = re.match(r"^SystemCallFilter=(.*)$", line.strip())
        if not match:
            continue
        value = match.group(1).strip()
        deny = value.startswith("~")
        names = value.lstrip("~").split()
        calls = set().union(*(expand(n) for n in names)) if names else set()
        if deny:
            denied |= calls
        else:
            allowed = calls if allowed is None else allowed | calls
    if allowed is None:
        sys.exit(f"{unit}: no SystemCallFilter= allow-list")
    return allowed - denied


CALL = re.compile(r"^(\d+)\s+(?:<\.\.\. )?([a-z_0-9]+)(?:\(| resumed>)(.*)$")
RESULT = re.compile(r"\)\s+=\s+(-?\d+|\?)\s*(\w+)?")


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[6].strip())
    allowed = allowed_calls(sys.argv[1])
    skip = sys.argv[3] if len(sys.argv) == 4 else None
    counting = {}      # pid -> whether its calls count
    outside = {}       # call -> set of results
    first = None
    for line in open(sys.argv[2], errors="replace"):
        match = CALL.match(line)
        if not match:
            continue
        pid, name, rest = match.groups()
        if first is None:
            first = pid
            counting[pid] = skip is None
        active = counting.get(pid, True)
        if name == "execve" and not line.rstrip().endswith("<unfinished ...>"):
            if " = 0" in line:
                active = counting[pid] = skip is None or skip not in rest.split(",")[0]
        if name in ("clone", "clone3", "fork", "vfork"):
            child = RESULT.search(line)
            if child and child.group(1).isdigit():
                counting[child.group(1)] = active
        if not active or name in allowed or "resumed>" not in line and line.rstrip().endswith("<unfinished ...>"):
            continue
        result = RESULT.search(line)
        outcome = "?" if not result else ("EPERM" if result.group(2) == "EPERM" else result.group(1))
        outside.setdefault(name, set()).add(outcome)
    bad = {name: results for name, results in outside.items() if results != {"EPERM"}}
    for name, results in sorted(outside.items()):
        print(f"outside the filter: {name} ({', '.join(sorted(results))})")
    if bad:
        print("calls the filter would refuse that did not fail with EPERM: " + ", ".join(sorted(bad)))
        return 1
    print(f"every call outside the unit's filter ({len(outside)}) failed with EPERM anyway")
    return 0


if __name__ == "__main__":
    sys.exit(main())
