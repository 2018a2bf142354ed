"""A program run under a pseudo-terminal of its own, for the terminal benchmarks.

start() runs the command under a new pseudo-terminal with a dialogue file
as its standard input, SIGINT at its default and the results file it writes
bounded to 64 MiB; stop() sends it SIGINT and reads the terminal until it
ends.
"""
import os
import pty
import resource
import signal
import time


def start(dialogue, command):
    """The child's pid and the terminal's side that reads what it shows."""
    pid, terminal = pty.fork()
    if pid == 0:
        limit = 64 << 20
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        fd = os.open(dialogue, os.O_RDONLY)
        os.dup2(fd, 0)
        os.execv(command[0], command)
    return pid, terminal


def stop(pid, read_some, longest):
    """Sends SIGINT and calls read_some() until the program ends: the ms
    from the signal to its end, or None where it does not end within
    `longest` seconds (it is then killed)."""
    os.kill(pid, signal.SIGINT)
    signalled = time.monotonic()
    while time.monotonic() - signalled < longest:
        read_some()
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            return (time.monotonic() - signalled) * 1000
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    return None
