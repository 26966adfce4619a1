#!/usr/bin/env python3
"""Measures stpconv like for like and writes bench/results/: table.md, results.json, ratio.png.

Usage: measure.py BIN_DIR WORK_DIR RESULTS_DIR    (bench/run calls it; see there)
       measure.py --report RESULTS_DIR             (the table and plot again, from results.json)

Every comparison runs two commands alternately, A B A B ..., and both write the same output file,
the one stpconv writes, removed before every run. With a file of its own each, one command measured
against itself came out up to 20 % slower or faster depending on the name it wrote: how quickly the
memory freed by removing an older file is reused varies. A figure is the median of the per-pair time
ratios, with their spread (half the range, relative to the median) and each command's median user
and system CPU.
"""
import json
import os
import statistics
import subprocess
import sys
import time

from paired import Command, compare

SIZE = int(os.environ.get("BENCH_SIZE", 200_000_000))
PAIRS = int(os.environ.get("BENCH_PAIRS", 11))
FORMATS = ["csv", "typ", "ztp", "wtw"]
PEERS = ["mawk", "gawk", "python"]
HERE = os.path.dirname(os.path.abspath(__file__))

# Limits, each checked on every run. Speed is judged against the plain copy measured in the same
# run, the floor for a tool of this shape; tee and the peers are shown beside it but judge nothing,
# since what they cost depends on the machine (measured the same way on two machines of one kind,
# tee took 1.1 and 2.7 times the copy's time).
LIMITS = {
    "copy": 1.35,       # stpconv / copy, at most, every format
    "rss_mib": 8.0,     # peak resident memory at 1 GiB and at 4 GiB, at most
    "startup": 1.5,     # stpconv / cat on a 100-byte input, at most
    "linear": 2.5,      # one long line through a FIFO: 128 MiB time / 64 MiB time, at most
}
# Shown beside the limits, but not judged: where stpconv / copy is headed.
STRETCH_COPY = 1.2


def output_of(name):
    """The file stpconv writes for input `name`, and so every command measured beside it."""
    return name.rsplit(".", 1)[0] + ".stp"


def stpconv(bin_dir, name):
    return Command("stpconv", [os.path.join(bin_dir, "stpconv"), name], outputs=[output_of(name)])


def tee(name):
    return Command("tee", ["tee", output_of(name)], stdin=name, outputs=[output_of(name)])


def copy_blocks(bin_dir, name):
    out = output_of(name)
    return Command("copy", [os.path.join(bin_dir, "bench", "copy_blocks"), name, out], outputs=[out])


def peer(tool, fmt, name):
    out = output_of(name)
    if tool == "python":
        argv = [sys.executable, os.path.join(HERE, "peers", "convert.py"), fmt, name, out]
    else:
        argv = [tool, "-v", f"fmt={fmt}", "-v", f"out={out}", "-f", os.path.join(HERE, "peers", "convert.awk"), name]
    return Command(tool, argv, outputs=[out], env={"LC_ALL": "C"})


def check_same_bytes(work, commands, name):
    """Every command must write stpconv's bytes, to its file and to standard output."""
    reference = None
    for cmd in commands:
        out = subprocess.run(cmd.argv, cwd=work, stdout=subprocess.PIPE, check=True,
                             env=dict(os.environ, **(cmd.env or {}))).stdout
        with open(os.path.join(work, cmd.outputs[0]), "rb") as f:
            written = f.read()
        if out != written or (reference is not None and out != reference):
            raise SystemExit(f"{cmd.name} does not give stpconv's bytes on {name}")
        reference = reference if reference is not None else out
        if not out:
            raise SystemExit(f"{cmd.name} gives nothing on {name}")


def summary(comparison):
    a, b = comparison.summary("a"), comparison.summary("b")
    return {"ratio": comparison.median, "spread": comparison.spread, "ratios": comparison.ratios,
            comparison.a: a, comparison.b: b}


def per_format(bin_dir, work, gen):
    results = {}
    for fmt in FORMATS:
        name = f"in.{fmt}"
        subprocess.run([gen, fmt, str(SIZE), os.path.join(work, name)], check=True)
        check_same_bytes(work, [stpconv(bin_dir, name)] + [peer(t, fmt, name) for t in PEERS], name)
        entry = {"copy": summary(compare(stpconv(bin_dir, name), copy_blocks(bin_dir, name), work, PAIRS)),
                 "tee": summary(compare(stpconv(bin_dir, name), tee(name), work, PAIRS))}
        for tool in PEERS:
            pairs = 5 if tool == "mawk" else 3
            entry[tool] = summary(compare(peer(tool, fmt, name), stpconv(bin_dir, name), work, pairs))
        # The most mawk / stpconv could be on this machine: mawk against a copy that converts nothing.
        entry["mawk_copy"] = summary(compare(peer("mawk", fmt, name), copy_blocks(bin_dir, name), work, 5))
        results[fmt] = entry
        for leftover in [name, output_of(name)]:
            os.unlink(os.path.join(work, leftover))
        print(f"{fmt}: stpconv/copy {entry['copy']['ratio']:.2f}, stpconv/tee {entry['tee']['ratio']:.2f}, "
              f"mawk/stpconv {entry['mawk']['ratio']:.1f}", flush=True)
    return results


def peak_memory(bin_dir, work, gen):
    """Peak resident memory of one run, from /usr/bin/time: wait4 in this process would count
    the memory of the process that spawned it as well."""
    peaks = {}
    for size in [1 << 30, 4 << 30]:
        subprocess.run([gen, "csv", str(size), os.path.join(work, "big.csv")], check=True)
        timed = subprocess.run(["/usr/bin/time", "-f", "%M", os.path.join(bin_dir, "stpconv"), "big.csv"], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, text=True)
        peaks[size] = int(timed.stderr.split()[-1]) / 1024
        for leftover in ["big.csv", "big.stp"]:
            os.unlink(os.path.join(work, leftover))
    return peaks


def startup(bin_dir, work, gen):
    subprocess.run([gen, "csv", "100", os.path.join(work, "small.csv")], check=True)
    cat = Command("cat", ["cat", "small.csv"])
    return summary(compare(stpconv(bin_dir, "small.csv"), cat, work, 201, warmup=20))


def long_line_through_fifo(bin_dir, work):
    """One line of 64 MiB and one of 128 MiB, each read from a FIFO as a writer fills it (64 KiB
    per read at most, the pipe's size): linear work gives a ratio of about 2."""
    for mib in [64, 128]:
        with open(os.path.join(work, f"line{mib}.txt"), "wb") as f:
            f.write(b"AB," + b"v" * ((mib << 20) - 5) + b"\r\n")

    times = {64: [], 128: []}
    ratios = []
    for _ in range(7):
        pair = {}
        for mib in [64, 128]:
            fifo = os.path.join(work, "x.csv")
            for leftover in [fifo, os.path.join(work, "x.stp")]:
                if os.path.exists(leftover):
                    os.unlink(leftover)
            os.mkfifo(fifo)
            writer = subprocess.Popen(["sh", "-c", f"cat line{mib}.txt > x.csv"], cwd=work)
            start = time.perf_counter()
            subprocess.run([os.path.join(bin_dir, "stpconv"), "x.csv"], cwd=work, stdout=subprocess.DEVNULL,
                           check=True)
            pair[mib] = time.perf_counter() - start
            writer.wait()
            times[mib].append(pair[mib])
        ratios.append(pair[128] / pair[64])
    for leftover in ["x.csv", "x.stp", "line64.txt", "line128.txt"]:
        os.unlink(os.path.join(work, leftover))
    median = statistics.median(ratios)
    return {"ratio": median, "spread": (max(ratios) - min(ratios)) / 2 / median, "ratios": ratios,
            "64": statistics.median(times[64]), "128": statistics.median(times[128])}


def ratio_cell(comparison, digits):
    """A comparison's median ratio with ± half the range of its pair ratios, relative to it."""
    return f"{comparison['ratio']:.{digits}f} ±{comparison['spread'] * 100:.0f} %"


def table(results):
    out = [f"Processor: {results.get('processor', 'not recorded')}. "
           f"Inputs of {results['size'] / 1e6:.0f} MB, generated from a fixed seed; work folder on "
           f"{results['filesystem']}; every command on processor {results['cpu']}; {results['pairs']} pairs for stpconv "
           f"against copy and against tee, 5 for mawk (against stpconv and against copy), 3 for gawk and python. "
           f"Times are medians; CPU is user + system seconds; a ratio is the median of the pair ratios, ± half "
           f"their range. mawk / copy is the ceiling of mawk / stpconv here: the ratio a converter would reach if "
           f"converting cost nothing beyond reading and writing the bytes.",
           "",
           "| format | stpconv s | CPU | copy s | CPU | stpconv / copy | tee s | CPU | stpconv / tee |",
           "|---|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for fmt in FORMATS:
        t, c = results["formats"][fmt]["tee"], results["formats"][fmt]["copy"]
        s, e, k = c["stpconv"], t["tee"], c["copy"]
        out.append(f"| {fmt.upper()} | {s['wall']:.3f} | {s['user']:.3f} + {s['sys']:.3f} "
                   f"| {k['wall']:.3f} | {k['user']:.3f} + {k['sys']:.3f} | {ratio_cell(c, 2)} "
                   f"| {e['wall']:.3f} | {e['user']:.3f} + {e['sys']:.3f} | {ratio_cell(t, 2)} |")
    out += ["", "| format | mawk s | CPU | mawk / stpconv | mawk / copy | gawk / stpconv | python / stpconv |",
            "|---|---:|---:|---:|---:|---:|---:|"]
    for fmt in FORMATS:
        f = results["formats"][fmt]
        m = f["mawk"]["mawk"]
        out.append(f"| {fmt.upper()} | {m['wall']:.2f} | {m['user']:.2f} + {m['sys']:.2f} "
                   f"| {ratio_cell(f['mawk'], 1)} "
                   f"| {ratio_cell(f['mawk_copy'], 1)} "
                   f"| {ratio_cell(f['gawk'], 1)} "
                   f"| {ratio_cell(f['python'], 1)} |")

    checks = []
    for fmt in FORMATS:
        checks.append((f"{fmt.upper()}: stpconv / copy", results["formats"][fmt]["copy"]["ratio"], "≤", LIMITS["copy"]))
    for size, mib in results["peak_rss_mib"].items():
        checks.append((f"peak RSS converting {int(size) >> 30} GiB (MiB)", mib, "≤", LIMITS["rss_mib"]))
    checks.append(("100-byte input: stpconv / cat", results["startup"]["ratio"], "≤", LIMITS["startup"]))
    fifo = results["fifo"]
    checks.append((f"one line through a FIFO: 128 MiB / 64 MiB ({fifo['128']:.2f} s / {fifo['64']:.2f} s)",
                   fifo["ratio"], "≤", LIMITS["linear"]))
    out += ["", "| target | measured | limit | met |", "|---|---:|---:|---|"]
    for name, value, op, limit in checks:
        met = value <= limit if op == "≤" else value >= limit
        out.append(f"| {name} | {value:.2f} | {op} {limit:g} | {'yes' if met else 'NO'} |")
    slowest = max(results["formats"][fmt]["copy"]["ratio"] for fmt in FORMATS)
    out.append(f"| stretch, not judged: stpconv / copy, every format | {slowest:.2f} | ≤ {STRETCH_COPY:g} "
               f"| {'yes' if slowest <= STRETCH_COPY else 'not yet'} |")
    return "\n".join(out) + "\n", all((v <= l) if op == "≤" else (v >= l) for _, v, op, l in checks)


def plot(results, path):
    data = path + ".dat"
    with open(data, "w") as f:
        for i, fmt in enumerate(FORMATS):
            row = [str(i), fmt.upper()]
            for against in ["copy", "tee"]:
                ratios = results["formats"][fmt][against]["ratios"]
                row += [f"{statistics.median(ratios):.3f}", f"{min(ratios):.3f}", f"{max(ratios):.3f}"]
            f.write(" ".join(row) + "\n")
    script = "; ".join([
        "set terminal pngcairo size 760,440",
        f"set output '{path}'",
        f"set title \"stpconv's time over another command's, {results['size'] / 1e6:.0f} MB inputs on "
        f"{results['filesystem']}\\nmedian of {results['pairs']} paired runs, and their range\"",
        "set ylabel 'time ratio'", "set yrange [0:2.2]", "set xrange [-0.6:3.6]", "set grid ytics",
        "set boxwidth 0.35", "set style fill solid 0.6", "set key top left box opaque",
        f"plot '{data}' using ($1-0.19):3:xtic(2) with boxes lc rgb '#ed7d31' title 'stpconv / copy in 512 KiB blocks', "
        f"'' using ($1-0.19):3:4:5 with yerrorbars lc rgb 'black' pt 0 notitle, "
        f"'' using ($1+0.19):6 with boxes lc rgb '#4472c4' title 'stpconv / tee', "
        f"'' using ($1+0.19):6:7:8 with yerrorbars lc rgb 'black' pt 0 notitle, "
        f"1 with lines dt 2 lc rgb 'gray' notitle",
    ])
    subprocess.run(["gnuplot", "-e", script], check=True)
    os.unlink(data)


def processor():
    """The processor's name as the system gives it, with its family and model, which tell apart
    processors a virtual machine gives one name."""
    fields = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        return "unknown"
    name = fields.get("model name", "unknown")
    if "cpu family" in fields and "model" in fields:
        name += f" (family {fields['cpu family']}, model {fields['model']})"
    if "avx2" in fields.get("flags", "").split():
        name += ", with AVX2"
    return name


def pin_to_one_processor():
    """Every command runs on the same processor. Left to the scheduler, two commands run in
    alternation can land on different processors turn by turn, and on a machine where one is
    slower than the other (seen here: 0.10 s against 0.15 s for the same run), every pair would
    then compare the processors rather than the commands."""
    cpu = int(os.environ.get("BENCH_CPU", max(os.sched_getaffinity(0))))
    os.sched_setaffinity(0, {cpu})
    return cpu


def write_report(results, results_dir):
    """The table and the plot, from the results of one run; exit status 1 when a target is missed."""
    text, all_met = table(results)
    with open(os.path.join(results_dir, "table.md"), "w") as f:
        f.write(text)
    plot(results, os.path.join(results_dir, "ratio.png"))
    print(text)
    sys.exit(0 if all_met else 1)


def main():
    if sys.argv[1] == "--report":  # again from a run's results.json, after a change to the report
        with open(os.path.join(sys.argv[2], "results.json")) as f:
            write_report(json.load(f), sys.argv[2])
    bin_dir, work, results_dir = sys.argv[1:4]
    gen = os.path.join(bin_dir, "bench", "generate_input")
    filesystem = subprocess.run(["stat", "-f", "-c", "%T", work], stdout=subprocess.PIPE, text=True).stdout.strip()
    results = {"size": SIZE, "pairs": PAIRS, "filesystem": filesystem, "cpu": pin_to_one_processor(),
               "processor": processor()}
    results["formats"] = per_format(bin_dir, work, gen)
    results["peak_rss_mib"] = {str(k): v for k, v in peak_memory(bin_dir, work, gen).items()}
    results["startup"] = startup(bin_dir, work, gen)
    results["fifo"] = long_line_through_fifo(bin_dir, work)
    os.makedirs(results_dir, exist_ok=True)
    with open(os.path.join(results_dir, "results.json"), "w") as f:
        json.dump(results, f, indent=1, default=lambda o: o.__dict__)
    write_report(results, results_dir)


if __name__ == "__main__":
    main()
