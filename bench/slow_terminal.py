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
import pty
import resource
import signal
import sys
import time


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
    dialogue = sys.argv[2]
    command = sys.argv[3:]
    pid, terminal = pty.fork()
    if pid == 0:
        limit = 64 << 20
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        fd = os.open(dialogue, os.O_RDONLY)
        os.dup2(fd, 0)
        os.execv(command[0], command)
    read_for(terminal, seconds)
    peak = peak_kib(pid)
    os.kill(pid, signal.SIGINT)
    signalled = time.monotonic()
    while time.monotonic() - signalled < 20:
        read_for(terminal, 0.002)
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            print(f"{peak} {(time.monotonic() - signalled) * 1000:.0f}")
            return
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    print("- -")


main()
