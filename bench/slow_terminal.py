#!/usr/bin/env python3
"""A listing at a terminal that shows its text at a person's pace.

Usage: slow_terminal.py SECONDS DIALOGUE PROGRAM [ARG ...]

Runs PROGRAM under a new pseudo-terminal with DIALOGUE as its standard
input, reads the terminal 4 KiB every 2 ms (2 MB a second) for SECONDS, then
sends SIGINT and goes on reading at that pace until the program ends. Prints
its peak resident memory in KiB and the time from the signal to its end in
ms, or "- -" where it does not end within 20 s (it is then killed). The
results file it writes is bounded to 64 MiB, in the working directory.
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing left in the source tree
import pty_run  # noqa: E402


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def read_for(terminal, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        try:
            if not os.read(terminal, 4096):
                return False
        except OSError:
            return False
        time.sleep(0.002)
    return True


def main():
    seconds = float(sys.argv[1])
    pid, terminal = pty_run.start(sys.argv[2], sys.argv[3:])
    read_for(terminal, seconds)
    peak = peak_kib(pid)
    stopped_after = pty_run.stop(pid, lambda: read_for(terminal, 0.002), 20)
    print("- -" if stopped_after is None else f"{peak} {stopped_after:.0f}")


main()
