#!/usr/bin/env python3
"""CPU time and peak memory of whole processes, side by side.

    measure.py RUNS SPEC

SPEC is a text file of lines "label<TAB>prepare<TAB>command"; prepare is a
shell command run before each measured run and not measured (may be empty).
Every round runs each line once in turn, so the machine's load falls on all
of them alike. For each process the figures are those of getrusage for the
finished child (os.wait4), as `/usr/bin/time -v` reports them, at
microsecond resolution: user + system CPU seconds, and the peak resident set
in KiB. Prints one line per label: label, median CPU seconds, lowest CPU
seconds, median peak KiB, exit statuses seen.
"""
import os
import shlex
import statistics
import subprocess
import sys


def run_measured(cmd):
    pid = os.fork()
    if pid == 0:
        try:
            fd = os.open(os.devnull, os.O_WRONLY)
            os.dup2(fd, 1)
            os.execvp(cmd[0], cmd)
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    return ru.ru_utime + ru.ru_stime, ru.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    runs = int(sys.argv[1])
    lines = []
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                label, prepare, command = line.split("\t")
                lines.append((label, prepare, shlex.split(command)))
    cpu = {label: [] for label, _, _ in lines}
    rss = {label: [] for label, _, _ in lines}
    codes = {label: set() for label, _, _ in lines}
    for _ in range(runs):
        for label, prepare, command in lines:
            if prepare:
                subprocess.run(prepare, shell=True, check=True)
            t, m, code = run_measured(command)
            cpu[label].append(t)
            rss[label].append(m)
            codes[label].add(code)
    for label, _, _ in lines:
        print("%s\t%.4f\t%.4f\t%d\t%s" % (label, statistics.median(cpu[label]), min(cpu[label]),
                                          statistics.median(rss[label]),
                                          ",".join(str(c) for c in sorted(codes[label]))))


if __name__ == "__main__":
    main()
