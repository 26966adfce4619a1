#!/usr/bin/env python3
"""Two builds of stpconv against each other, like for like: the same inputs, in alternating pairs,
on one processor, each writing the same output file. For judging a change: its build against the
commit before's. bench/compare builds both and calls this.

Usage: compare_builds.py KIND BEFORE AFTER WORK_DIR
  KIND native    BEFORE and AFTER are the programs
       command   the npm package's folders: `node bin/stpconv.js`
       library   the npm package's folders: convertStream from a file into a file
The figure per input is the median of the pair ratios AFTER / BEFORE, with half their range and
each one's median CPU time. Inputs: bench/run's 200 MB of each format, and 500 MB of short, untidy
CSV lines.
"""
import os
import shutil
import subprocess
import sys

from measure import PAIRS, SIZE, pin_to_one_processor, processor
from paired import Command, compare

HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = ["csv", "typ", "ztp", "wtw"]
UNTIDY = 500_000_000


def command(kind, build, name):
    output = name.rsplit(".", 1)[0] + ".stp"
    if kind == "native":
        argv = [build, name]
    elif kind == "command":
        argv = [shutil.which("node"), os.path.join(build, "bin", "stpconv.js"), name]
    else:
        argv = [shutil.which("node"), os.path.join(HERE, "library_convert.mjs"), build, name, output]
    return Command(build, argv, outputs=[output])


def main():
    kind, before, after, work = sys.argv[1:5]
    before, after = os.path.abspath(before), os.path.abspath(after)
    generate = os.environ.get("BENCH_GENERATE", os.path.join(HERE, "..", "build-release", "bench", "generate_input"))
    cpu = pin_to_one_processor()
    inputs = [(f"input.{fmt}", [fmt, str(SIZE)]) for fmt in FORMATS] + [("untidy.csv", ["csv", str(UNTIDY), "42", "untidy"])]
    print(f"{kind}: after / before, {PAIRS} pairs, on processor {cpu} of {processor()}")
    print("| input | before s | CPU | after s | CPU | after / before |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, how in inputs:
        subprocess.run([generate, how[0], how[1], os.path.join(work, name)] + how[2:], check=True)
        c = compare(command(kind, after, name), command(kind, before, name), work, PAIRS)
        a, b = c.summary("a"), c.summary("b")
        print(f"| {name} | {b['wall']:.3f} | {b['user']:.3f} + {b['sys']:.3f} | {a['wall']:.3f} | "
              f"{a['user']:.3f} + {a['sys']:.3f} | {c.median:.3f} ±{100 * c.spread:.1f} % |", flush=True)
        os.unlink(os.path.join(work, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
