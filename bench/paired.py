"""Paired timing: two commands run alternately (A B A B ...); the files a command writes are
removed before each of its runs, so that every run starts from the same state.

A run is timed from spawn to exit; its user and system CPU come from the kernel (wait4).
The figure for a comparison is the median of the per-pair ratios A/B, with their spread.
"""
import os
import statistics
import subprocess
import time
from dataclasses import dataclass, field


@dataclass
class Command:
    name: str
    argv: list
    stdin: str = None          # a file to read standard input from
    outputs: list = field(default_factory=list)  # files the command writes, removed before each run
    env: dict = None


@dataclass
class Run:
    wall: float
    user: float
    sys: float
    rss_kib: int = 0  # peak resident memory


def run_once(cmd: Command, cwd: str) -> Run:
    for out in cmd.outputs:
        try:
            os.unlink(os.path.join(cwd, out))
        except FileNotFoundError:
            pass
    stdin = open(os.path.join(cwd, cmd.stdin), "rb") if cmd.stdin else subprocess.DEVNULL
    env = dict(os.environ, **cmd.env) if cmd.env else None
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd.argv, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
    finally:
        if cmd.stdin:
            stdin.close()
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd.name} exited with {proc.returncode}")
    return Run(wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss)


@dataclass
class Comparison:
    a: str
    b: str
    ratios: list
    runs_a: list
    runs_b: list

    @property
    def median(self):
        return statistics.median(self.ratios)

    @property
    def spread(self):
        """Half the distance between the lowest and highest pair ratio, relative to the median."""
        return (max(self.ratios) - min(self.ratios)) / 2 / self.median

    def summary(self, which):
        runs = self.runs_a if which == "a" else self.runs_b
        return {
            "wall": statistics.median(r.wall for r in runs),
            "user": statistics.median(r.user for r in runs),
            "sys": statistics.median(r.sys for r in runs),
            "rss_kib": max(r.rss_kib for r in runs),
        }


def compare(a: Command, b: Command, cwd: str, pairs: int, warmup: int = 1) -> Comparison:
    for _ in range(warmup):
        run_once(a, cwd)
        run_once(b, cwd)
    runs_a, runs_b, ratios = [], [], []
    for _ in range(pairs):
        ra = run_once(a, cwd)
        rb = run_once(b, cwd)
        runs_a.append(ra)
        runs_b.append(rb)
        ratios.append(ra.wall / rb.wall)
    return Comparison(a.name, b.name, ratios, runs_a, runs_b)
