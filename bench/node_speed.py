"""stpconv for Node against the native program, the command and the library: see bench/node-speed.

Usage: node_speed.py RELEASE_BUILD PACKAGE_DIR WORK_DIR REPORT
"""
import os
import shutil
import subprocess
import sys

from measure import PAIRS, SIZE, pin_to_one_processor, processor
from paired import Command, compare, run_once

FORMATS = ["csv", "typ", "ztp", "wtw"]
LIMIT = 3.0  # Node's time over the native program's, per format
LIBRARY_RSS_MIB = 128  # the library's peak resident memory converting 1 GB, at most
LARGE = 1_000_000_000
UNTIDY = 500_000_000  # bytes of short, untidy lines
HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    release, package, work, report = sys.argv[1:5]
    native = os.path.join(os.path.abspath(release), "stpconv")
    node_program = [shutil.which("node"), os.path.join(os.path.abspath(package), "bin", "stpconv.js")]
    cpu = pin_to_one_processor()
    variant = subprocess.run(node_program[:1] + ["-p", f"require('{os.path.abspath(package)}/lib/variant.js').variant"],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    generate = os.path.join(os.path.abspath(release), "bench", "generate_input")
    # The library as a program uses it: convertStream from one file into another.
    library = [node_program[0], os.path.join(HERE, "library_convert.mjs"), os.path.abspath(package)]
    rows, library_rows, all_met = [], [], True
    for fmt in FORMATS:
        name = f"input.{fmt}"
        subprocess.run([generate, fmt, str(SIZE), os.path.join(work, name)], check=True)
        program = Command("native", [native, name], outputs=["input.stp"])
        c = compare(Command("node", node_program + [name], outputs=["input.stp"]), program, work, PAIRS)
        met = c.median <= LIMIT
        all_met &= met
        rows.append(row(fmt, c) + f" {'yes' if met else 'NO'} |")
        converting = Command("library", library + [name, "input.stp"], outputs=["input.stp"])
        c = compare(converting, program, work, PAIRS)
        floor = compare(converting, Command("node copy", library[:2] + ["--copy"] + library[2:] + [name, "input.stp"],
                                            outputs=["input.stp"]), work, PAIRS)
        library_rows.append(row(fmt, c) + f" {floor.summary('b')['wall']:.3f} | {floor.median:.2f} ±{100 * floor.spread:.0f} % | "
                            f"{c.summary('a')['rss_kib'] / 1024:.0f} |")
        os.unlink(os.path.join(work, name))
    # Short, untidy lines, as a hand-kept file has them: the most per-line work for the bytes.
    name = "untidy.csv"
    subprocess.run([generate, "csv", str(UNTIDY), os.path.join(work, name), "42", "untidy"], check=True)
    program = Command("native", [native, name], outputs=["untidy.stp"])
    converting = Command("library", library + [name, "untidy.stp"], outputs=["untidy.stp"])
    c = compare(converting, program, work, PAIRS)
    floor = compare(converting, Command("node copy", library[:2] + ["--copy"] + library[2:] + [name, "untidy.stp"],
                                        outputs=["untidy.stp"]), work, PAIRS)
    untidy_row = (row("untidy CSV", c) + f" {floor.summary('b')['wall']:.3f} | {floor.median:.2f} ±{100 * floor.spread:.0f} % | "
                  f"{c.summary('a')['rss_kib'] / 1024:.0f} |")
    os.unlink(os.path.join(work, name))
    subprocess.run([generate, "csv", str(LARGE), os.path.join(work, "large.csv")], check=True)
    large = run_once(Command("library", library + ["large.csv", "large.stp"], outputs=["large.stp"]), work)
    os.unlink(os.path.join(work, "large.csv"))
    os.unlink(os.path.join(work, "large.stp"))
    large_rss_mib = large.rss_kib / 1024
    all_met &= large_rss_mib <= LIBRARY_RSS_MIB
    with open(os.path.join(work, "tiny.csv"), "wb") as f:
        f.write(b"ab,cd\r\n")
    start = compare(Command("node", node_program + ["tiny.csv"], outputs=["tiny.stp"]),
                    Command("native", [native, "tiny.csv"], outputs=["tiny.stp"]), work, PAIRS)
    text = (f"Processor: {processor()}. Inputs of {SIZE // 1_000_000} MB, generated from a fixed seed by "
            "bench/generate_input (lines as data files hold them: keys of 2-20 bytes, values of 0-60, CR LF ends, "
            "about 40 bytes a line), and "
            f"one of {UNTIDY // 1_000_000} MB of short, untidy CSV lines (`generate_input csv {UNTIDY} untidy.csv 42 untidy`: keys of "
            "1-4 bytes, values of 0-6, one line in eight without a comma, one in ten ending in LF alone, one in ten blank); work folder "
            f"on tmpfs; every command on processor {cpu}; {PAIRS} pairs per format, Node and the native program "
            f"alternating, standard output to /dev/null. Node {subprocess.run(node_program[:1] + ['--version'], stdout=subprocess.PIPE, text=True).stdout.strip()}, "
            f"running the package's {variant} build. Times are medians; CPU is user + system seconds; a ratio "
            f"is the median of the pair ratios, ± half their range.\n\n"
            "The command (`node bin/stpconv.js input`):\n\n"
            "| format | Node s | CPU | native s | CPU | Node / native | ≤ 3 |\n"
            "|---|---:|---:|---:|---:|---:|---|\n" + "\n".join(rows) + "\n\n"
            "The library, as a program uses it (`bench/library_convert.mjs`: `convertStream` from a file's "
            "read stream, each part written to a write stream, waiting for it to drain), against the same "
            "native program, and against the same loop copying the bytes (node copy: what Node's streams "
            "cost, the floor for any Node program that streams a file), each in pairs of its own:\n\n"
            "| format | library s | CPU | native s | CPU | library / native | node copy s | library / node copy | peak MiB |\n"
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n" + "\n".join(library_rows + [untidy_row]) + "\n\n"
            f"A {LARGE // 1_000_000} MB CSV file through the library, once: {large.wall:.2f} s, peak resident memory "
            f"{large_rss_mib:.0f} MiB (at most {LIBRARY_RSS_MIB}: {'yes' if large_rss_mib <= LIBRARY_RSS_MIB else 'NO'}).\n\n"
            f"A 7-byte file: Node {start.summary('a')['wall']:.3f} s, the native program "
            f"{start.summary('b')['wall']:.4f} s: starting Node and its WebAssembly is what every run pays.\n")
    os.makedirs(os.path.dirname(report), exist_ok=True)
    with open(report, "w") as f:
        f.write(text)
    print(text)
    return 0 if all_met else 1


def row(fmt, c):
    a, b = c.summary("a"), c.summary("b")
    return (f"| {fmt.upper() if fmt in FORMATS else fmt} | {a['wall']:.3f} | {a['user']:.3f} + {a['sys']:.3f} | {b['wall']:.3f} | "
            f"{b['user']:.3f} + {b['sys']:.3f} | {c.median:.2f} ±{100 * c.spread:.0f} % |")


if __name__ == "__main__":
    sys.exit(main())
