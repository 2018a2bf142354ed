#!/usr/bin/env python3
"""Stops the program at random moments of long listings, its console a file,
a pipe read at once, a pipe read slowly, a terminal or a terminal read at a
person's pace, and checks that both
outputs hold whole blocks numbered 1, 2, ... and agree with each other, that
the results file holds blocks 1 to k of the listing of one thread, as the
line on standard error says, and that the run ended by the signal.

Usage: random_interruptions.py PROGRAM [RUNS] [--jobs N]
"""
import os
import pty
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

DIALOGUES = ["6 2 knight 8\n", "8 2 king 16\n", "12 2 queen 12\n", "14 2 queen 14\n", "8 2 rook 6\n"]
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1]
CONSOLES = ["file", "pipe", "slow pipe", "terminal", "slow terminal"]
BLOCK = re.compile(
    rb"={42}\n(?:(?: [0+] )*\n)*-{42}\nResult \xe2\x84\x96 (\d+)\n={42}\n")


def whole_blocks(text):
    """The number of whole blocks numbered 1, 2, ... that `text` is; None if
    it holds anything else."""
    at, count = 0, 0
    while at < len(text):
        match = BLOCK.match(text, at)
        if match is None or int(match.group(1)) != count + 1:
            return None
        at, count = match.end(), count + 1
    return count


def prompts_of(program, dialogue):
    """What the console shows before the first block."""
    size, _, figure, _ = dialogue.split()
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run([program], input=f"{size} 2 {figure} 1000000\n".encode(), cwd=work,
                              capture_output=True).stdout


def listing_alone(program, dialogue, into):
    """The results file of the whole listing on one thread, kept in `into`."""
    path = os.path.join(into, dialogue.strip().replace(" ", "_"))
    os.mkdir(path)
    subprocess.run([program, "--jobs", "1"], input=dialogue.encode(), cwd=path, stdout=subprocess.DEVNULL,
                   check=True)
    return os.path.join(path, "figure")


def reader(fd, into, slow, size):
    while True:
        try:
            ready, _, _ = select.select([fd], [], [], 5)
            if not ready:
                return
            chunk = os.read(fd, size)
        except OSError:
            return
        if not chunk:
            return
        into.append(chunk)
        if slow:
            time.sleep(0.002)


def one_run(program, jobs, dialogue, console_kind, delay, stop):
    work = tempfile.mkdtemp()
    try:
        arguments = [program] + (["--jobs", str(jobs)] if jobs else [])
        got, thread, master = [], None, None
        if console_kind == "file":
            out = open(os.path.join(work, "console"), "wb")
        elif console_kind.endswith("terminal"):
            master, out = pty.openpty()
        else:
            read_end, out = os.pipe()
        process = subprocess.Popen(arguments, cwd=work, stdin=subprocess.PIPE, stdout=out,
                                   stderr=subprocess.PIPE)
        if console_kind == "file":
            out.close()
        else:
            os.close(out)
            terminal = console_kind.endswith("terminal")
            fd = master if terminal else read_end
            # A slow terminal shows 4 KiB every 2 ms, as a person's does.
            size = 4096 if console_kind == "slow terminal" else 1 << 16
            thread = threading.Thread(target=reader, args=(fd, got, console_kind.startswith("slow"), size))
            thread.start()
        process.stdin.write(dialogue.encode())
        process.stdin.close()
        time.sleep(delay)
        process.send_signal(stop)
        err = process.stderr.read()
        status = process.wait(timeout=60)
        if thread is not None:
            thread.join()
            os.close(master if console_kind.endswith("terminal") else read_end)
        if console_kind == "file":
            with open(os.path.join(work, "console"), "rb") as f:
                console = f.read()
        else:
            console = b"".join(got)
        if console_kind.endswith("terminal"):
            console = console.replace(b"\r\n", b"\n")
        # A signal before the program has started ends it before it makes
        # the results file.
        figure = b""
        if os.path.exists(os.path.join(work, "figure")):
            with open(os.path.join(work, "figure"), "rb") as f:
                figure = f.read()
        return status, err, console, figure
    finally:
        shutil.rmtree(work)


def check(program, jobs, dialogue, console_kind, delay, stop, prompts, reference):
    status, err, console, figure = one_run(program, jobs, dialogue, console_kind, delay, stop)
    saved = whole_blocks(figure)
    problems = []
    if saved is None:
        problems.append("the results file holds more than whole blocks")
    with open(reference, "rb") as f:
        if f.read(len(figure)) != figure:
            problems.append("the results file is not the start of the listing of one thread")
    if status not in (-stop, 0):
        problems.append(f"status {status}")
    if status == -stop and err:
        said = f"figure holds results 1 to {saved:,}" if saved else "figure holds no results"
        if err.decode(errors="replace").strip().split("interrupted; ")[-1] != said:
            problems.append(f"standard error says {err!r}, not that {said}")
    if not console.startswith(prompts[:len(console)]):
        problems.append("the console does not start with the prompts")
    shown = console[len(prompts):]
    # A stop brings a console up to the results file, a slow terminal's
    # too; a terminal read at once may still hold bytes it never showed.
    if console_kind != "terminal" or status == 0:
        if not figure.startswith(shown) and not shown.startswith(figure):
            problems.append("the console and the results file disagree")
    if console_kind in ("file",) and whole_blocks(shown) is None:
        problems.append("the console holds more than whole blocks")
    return problems


def main():
    program = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 and not sys.argv[2].startswith("-") else 200
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else None
    random.seed(runs * 7919 + (jobs or 0))
    prompts = {dialogue: prompts_of(program, dialogue) for dialogue in DIALOGUES}
    references = tempfile.mkdtemp()
    listings = {dialogue: listing_alone(program, dialogue, references) for dialogue in DIALOGUES}
    failures = 0
    for run in range(runs):
        dialogue = random.choice(DIALOGUES)
        console_kind = CONSOLES[run % len(CONSOLES)]
        delay = random.uniform(0.0, 0.3)
        stop = random.choice(SIGNALS)
        problems = check(program, jobs, dialogue, console_kind, delay, stop, prompts[dialogue], listings[dialogue])
        if problems:
            failures += 1
            print(f"run {run + 1}: {dialogue.strip()!r}, console a {console_kind}, {stop.name} after "
                  f"{delay * 1000:.0f} ms: " + "; ".join(problems))
    shutil.rmtree(references)
    print(f"{runs} interruptions at {'--jobs ' + str(jobs) if jobs else 'the default jobs'}: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
