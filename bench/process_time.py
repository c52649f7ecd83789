#!/usr/bin/env python3
"""Whole-process figures of small command-line runs, interleaved with the reference pipeline.

Each round runs every command once, in turn, so that all meet the same load; prints for each the
minimum and the median of the wall time and of the processor time (user and system, from the
kernel's accounting of the child, to the microsecond), the load average before and after, and
the ratio of each one's processor time to the first command's (name the reference first).

  bench/process_time.py [--runs R] LABEL=COMMAND [LABEL=COMMAND ...]

COMMAND is split as a shell would split it (quotes kept together); its standard output and error go
to /dev/null. It is started with posix_spawn, not fork: a forked child of this interpreter runs
Python and copies its pages before the exec, and the kernel charges those milliseconds to the
child (/bin/true measured 7.3 ms that way, 1.5 ms spawned).
"""
import os
import shlex
import statistics
import sys
import time


def run_once(argv):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed with status {os.waitstatus_to_exitcode(status)}")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    args = sys.argv[1:]
    runs = 9
    if len(args) >= 2 and args[0] == "--runs":
        runs = int(args[1])
        args = args[2:]
    if not args or any("=" not in a for a in args):
        sys.exit(__doc__)
    commands = [(a.split("=", 1)[0], shlex.split(a.split("=", 1)[1])) for a in args]
    for _, argv in commands:  # fonts and pages into the cache
        run_once(argv)
    load_before = open("/proc/loadavg").read().split()[:3]
    times = {label: ([], []) for label, _ in commands}
    for _ in range(runs):
        for label, argv in commands:
            wall, cpu = run_once(argv)
            times[label][0].append(wall)
            times[label][1].append(cpu)
    load_after = open("/proc/loadavg").read().split()[:3]
    print(f"load average before {' '.join(load_before)}, after {' '.join(load_after)}; {runs} runs each")
    first = commands[0][0]
    for label, _ in commands:
        wall, cpu = times[label]
        line = (f"{label:<22} wall min {min(wall):7.1f} ms median {statistics.median(wall):7.1f} ms"
                f"   processor min {min(cpu):7.1f} ms median {statistics.median(cpu):7.1f} ms")
        if label != first:
            base = times[first][1]
            line += (f"   x {first}: min {min(cpu) / min(base):.2f}"
                     f" median {statistics.median(cpu) / statistics.median(base):.2f}")
        print(line)


if __name__ == "__main__":
    main()
