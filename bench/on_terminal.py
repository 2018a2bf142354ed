#!/usr/bin/env python3
"""Times a listing whose console and standard error are a terminal.

Usage: on_terminal.py block|progress SECONDS DIALOGUE PROGRAM [ARG ...]

Runs PROGRAM under a new pseudo-terminal with DIALOGUE as its standard input
and prints the time in ms until the first result block shows, or the first
progress line, or "-" where it does not come within SECONDS. The run is then
stopped with SIGINT; the results file it writes is bounded to 64 MiB.
"""
import os
import select
import sys
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
import pty_run  # noqa: E402


def read_a_little(terminal):
    try:
        if select.select([terminal], [], [], 0.05)[0]:
            os.read(terminal, 1 << 16)
    except OSError:
        pass


def main():
    wanted = {"block": "Result №".encode(), "progress": b" results, "}[sys.argv[1]]
    seconds = float(sys.argv[2])
    pid, terminal = pty_run.start(sys.argv[3], sys.argv[4:])
    start = time.monotonic()
    shown = None
    seen = b""  # the end of what came before, for a text cut between reads
    while shown is None and time.monotonic() - start < seconds:
        ready, _, _ = select.select([terminal], [], [], 0.01)
        if not ready:
            continue
        try:
            data = os.read(terminal, 1 << 16)
        except OSError:
            break
        if not data:
            break
        seen = seen[-len(wanted):] + data
        if wanted in seen:
            shown = (time.monotonic() - start) * 1000
    pty_run.stop(pid, lambda: read_a_little(terminal), 5)
    print("-" if shown is None else f"{shown:.0f}")


main()
