"""stpconv for Node against the native program: see bench/node-speed.

Usage: node_speed.py RELEASE_BUILD PACKAGE_DIR WORK_DIR REPORT
"""
import os
import shutil
import subprocess
import sys

from measure import PAIRS, SIZE, pin_to_one_processor, processor
from paired import Command, compare

FORMATS = ["csv", "typ", "ztp", "wtw"]
LIMIT = 3.0  # Node's time over the native program's, per format


def main():
    release, package, work, report = sys.argv[1:5]
    native = os.path.join(os.path.abspath(release), "stpconv")
    node_program = [shutil.which("node"), os.path.join(os.path.abspath(package), "bin", "stpconv.js")]
    cpu = pin_to_one_processor()
    variant = subprocess.run(node_program[:1] + ["-p", f"require('{os.path.abspath(package)}/lib/variant.js').variant"],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    rows, all_met = [], True
    for fmt in FORMATS:
        name = f"input.{fmt}"
        subprocess.run([os.path.join(os.path.abspath(release), "bench", "generate_input"), fmt, str(SIZE), os.path.join(work, name)],
                       check=True)
        node = Command("node", node_program + [name], outputs=["input.stp"])
        program = Command("native", [native, name], outputs=["input.stp"])
        c = compare(node, program, work, PAIRS)
        a, b = c.summary("a"), c.summary("b")
        met = c.median <= LIMIT
        all_met &= met
        rows.append(f"| {fmt.upper()} | {a['wall']:.3f} | {a['user']:.3f} + {a['sys']:.3f} | {b['wall']:.3f} | "
                    f"{b['user']:.3f} + {b['sys']:.3f} | {c.median:.2f} ±{100 * c.spread:.0f} % | "
                    f"{'yes' if met else 'NO'} |")
        os.unlink(os.path.join(work, name))
    with open(os.path.join(work, "tiny.csv"), "wb") as f:
        f.write(b"ab,cd\r\n")
    start = compare(Command("node", node_program + ["tiny.csv"], outputs=["tiny.stp"]),
                    Command("native", [native, "tiny.csv"], outputs=["tiny.stp"]), work, PAIRS)
    text = (f"Processor: {processor()}. Inputs of {SIZE // 1_000_000} MB, generated from a fixed seed; work folder "
            f"on tmpfs; every command on processor {cpu}; {PAIRS} pairs per format, Node and the native program "
            f"alternating, standard output to /dev/null. Node {subprocess.run(node_program[:1] + ['--version'], stdout=subprocess.PIPE, text=True).stdout.strip()}, "
            f"running the package's {variant} build. Times are medians; CPU is user + system seconds; a ratio "
            f"is the median of the pair ratios, ± half their range.\n\n"
            "| format | Node s | CPU | native s | CPU | Node / native | ≤ 3 |\n"
            "|---|---:|---:|---:|---:|---:|---|\n" + "\n".join(rows) + "\n\n"
            f"A 7-byte file: Node {start.summary('a')['wall']:.3f} s, the native program "
            f"{start.summary('b')['wall']:.4f} s: starting Node and its WebAssembly is what every run pays.\n")
    os.makedirs(os.path.dirname(report), exist_ok=True)
    with open(report, "w") as f:
        f.write(text)
    print(text)
    return 0 if all_met else 1


if __name__ == "__main__":
    sys.exit(main())
