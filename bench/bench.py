"""The conversion's speed beside the tools a user would reach for instead.

Run by bench/run.sh (see bench/README.md). Generates the inputs under bench/work/ (once), runs
ravelmap, a numpy script, an awk one-liner and cat several times each, interleaved, checks that
every peer's output equals ravelmap's byte for byte, and prints the median wall times, each
peer's time over ravelmap's, ravelmap's peak memory and its allocation counts.
Exit code 0 when all outputs agree, 1 otherwise; the speed targets are reported, not enforced.
"""
import argparse
import datetime
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WAVELENGTH = "0.1"
INPUT_VERSION = "1"  # change when the generated inputs change

# asin is atan2(v, sqrt(1 - v*v)) in awk, which has no asin of its own.
AWK_PLAIN = (
    'FNR == 1 { if (f != "") close(f); f = out FILENAME ".xy" } '
    '{ v = k * $1; printf "%.8g %.8g\\n", atan2(v, sqrt(1 - v * v)) * 114.59155902616476, $2 > f }'
)
AWK_CORRECT = (
    '{ q[NR] = $1; y[NR] = $2 } '
    'END { f = out FILENAME ".xy"; s1 = 0; s2 = 0; '
    'for (i = 1; i <= NR; i++) { v = k * q[i]; t[i] = atan2(v, sqrt(1 - v * v)); '
    'a = y[i] + 0; s1 += a < 0 ? -a : a; y[i] = (cos(t[i]) * (1 / k)) * a; '
    's2 += y[i] < 0 ? -y[i] : y[i] } '
    'd = (s2 >= 0 && s2 <= 1e-100) ? 1e-100 : s2; s = s1 / d; '
    'for (i = 1; i <= NR; i++) printf "%.8g %.8g\\n", t[i] * 114.59155902616476, s * y[i] > f }'
)


def say(text):
    print(text, flush=True)


def write_pairs(path, count, rng):
    # Q uniform in 0.5-25 with 8 significant digits; intensities log-uniform in 1e2-1e5 with 7.
    lines = [
        "%.8g %.7g\n" % (rng.uniform(0.5, 25.0), 10.0 ** rng.uniform(2.0, 5.0))
        for _ in range(count)
    ]
    with open(path, "w") as f:
        f.writelines(lines)


def generate_inputs(work):
    stamp = os.path.join(work, "inputs.version")
    if os.path.exists(stamp) and open(stamp).read() == INPUT_VERSION:
        return
    say("generating inputs under %s" % work)
    for case in ("a", "b", "c"):
        shutil.rmtree(os.path.join(work, case), ignore_errors=True)
        os.makedirs(os.path.join(work, case))
    rng = random.Random(20240611)
    write_pairs(os.path.join(work, "a", "pairs.dat"), 1000000, rng)
    for i in range(1000):
        write_pairs(os.path.join(work, "b", "f%04d.dat" % i), 5000, rng)
    shutil.copy(os.path.join(work, "a", "pairs.dat"), os.path.join(work, "c", "pairs.dat"))
    with open(stamp, "w") as f:
        f.write(INPUT_VERSION)


def peer_env():
    # Neither variable matters to loadtxt and savetxt; they only slow a current numpy.
    env = dict(os.environ)
    env.pop("OPENBLAS_CORETYPE", None)
    env.pop("OPENBLAS_L2_SIZE", None)
    return env


class case:
    def __init__(self, work, key, title, correct):
        self.key = key
        self.title = title
        self.correct = correct
        self.folder = os.path.join(work, key)
        self.inputs = sorted(n for n in os.listdir(self.folder) if n.endswith(".dat"))
        self.out = {tool: os.path.join(work, "out-" + key + "-" + tool) for tool in ("numpy", "awk", "cat")}
        for folder in self.out.values():
            os.makedirs(folder, exist_ok=True)

    def input_bytes(self):
        return sum(os.path.getsize(os.path.join(self.folder, n)) for n in self.inputs)

    def commands(self, ravelmap):
        switches = ["-correct"] if self.correct else []
        out = {t: d + "/" for t, d in self.out.items()}
        return {
            "ravelmap": dict(argv=[ravelmap, WAVELENGTH, "*.dat"] + switches),
            "numpy": dict(
                argv=["/usr/bin/python3", os.path.join(HERE, "peer_numpy.py"), WAVELENGTH, out["numpy"]]
                + (["--correct"] if self.correct else []) + self.inputs,
                env=peer_env(),
            ),
            "awk": dict(
                argv=["mawk", "-v", "k=%r" % (float(WAVELENGTH) * 0.07957747154594776),
                      "-v", "out=" + out["awk"], AWK_CORRECT if self.correct else AWK_PLAIN]
                + self.inputs
            ),
            "cat": dict(argv=["cat"] + self.inputs, stdout=os.path.join(out["cat"], "all.cat")),
        }


def run_once(command, folder):
    # The previous tool's output goes to disk first: writeback running during a run, or a file
    # being truncated while its pages are still being written, would be timed as this tool's.
    os.sync()
    stdout = open(command["stdout"], "wb") if "stdout" in command else subprocess.DEVNULL
    start = time.perf_counter()
    done = subprocess.run(command["argv"], cwd=folder, stdout=stdout, stderr=subprocess.PIPE,
                          env=command.get("env"))
    elapsed = time.perf_counter() - start
    if stdout is not subprocess.DEVNULL:
        stdout.close()
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (command["argv"][0], done.returncode, done.stderr.decode()))
    return elapsed


def compare_outputs(c):
    """Names of peers whose files differ from ravelmap's, with the first difference shown."""
    bad = []
    for tool in ("numpy", "awk"):
        for name in c.inputs:
            mine = os.path.join(c.folder, name + ".xy")
            theirs = os.path.join(c.out[tool], name + ".xy")
            if not filecmp.cmp(mine, theirs, shallow=False):
                with open(mine) as f, open(theirs) as g:
                    for number, (p, q) in enumerate(zip(f, g), 1):
                        if p != q:
                            say("  %s differs from ravelmap in %s line %d: %r, not %r"
                                % (tool, name, number, q, p))
                            break
                    else:
                        say("  %s differs from ravelmap in %s: lengths" % (tool, name))
                bad.append(tool)
                break
    return bad


def peak_memory_kib(ravelmap_command, folder):
    done = subprocess.run(["/usr/bin/time", "-v"] + ravelmap_command["argv"], cwd=folder,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        if "Maximum resident set size" in line:
            return int(line.split(":")[1])
    sys.exit("no peak memory in the output of /usr/bin/time -v")


def allocation_count(ravelmap, library, folder, switches):
    report = os.path.join(folder, "allocations.txt")
    env = dict(os.environ, LD_PRELOAD=library, COUNT_ALLOCATIONS_OUT=report)
    subprocess.run([ravelmap, WAVELENGTH, "*.dat"] + switches, cwd=folder, env=env,
                   stdout=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read())


def allocations(ravelmap, library, work):
    """ravelmap's allocation counts on 10 pairs, 5,000 pairs and 1,000,000 pairs."""
    counts = {}
    source = os.path.join(work, "a", "pairs.dat")
    with open(source) as f:
        lines = f.readlines()
    for pairs in (10, 5000, 1000000):
        folder = os.path.join(work, "alloc-%d" % pairs)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "pairs.dat"), "w") as f:
            f.writelines(lines[:pairs])
        counts[pairs] = allocation_count(ravelmap, library, folder, [])
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ravelmap", required=True)
    parser.add_argument("--count-allocations", required=True, help="the preload library")
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="abc", help="cases to run, e.g. 'a'")
    args = parser.parse_args()

    work = args.work
    generate_inputs(work)
    cases = [
        case(work, "a", "(a) 1 file, 1,000,000 pairs", False),
        case(work, "b", "(b) 1,000 files, 5,000 pairs each", False),
        case(work, "c", "(c) as (a), -correct", True),
    ]
    cases = [c for c in cases if c.key in args.only]
    tools = ("ravelmap", "numpy", "awk", "cat")

    say("%s, %d cores, %s" % (datetime.date.today().isoformat(), os.cpu_count(), cpu_model()))
    failed = False
    results = []
    for c in cases:
        say("%s: %d runs of each, interleaved" % (c.title, args.runs))
        commands = c.commands(args.ravelmap)
        for tool in tools:  # first run: warms the caches and gives the outputs to compare
            run_once(commands[tool], c.folder)
        bad = compare_outputs(c)
        if bad:
            failed = True
        else:
            say("  numpy and awk outputs equal ravelmap's, byte for byte (%d files)" % len(c.inputs))
        times = {tool: [] for tool in tools}
        for _ in range(args.runs):
            for tool in tools:
                times[tool].append(run_once(commands[tool], c.folder))
        medians = {tool: statistics.median(times[tool]) for tool in tools}
        peak = peak_memory_kib(commands["ravelmap"], c.folder)
        results.append((c, medians, peak))

    say("")
    say("%-36s %-9s %10s %14s" % ("input", "tool", "median s", "x ravelmap"))
    for c, medians, peak in results:
        for tool in tools:
            ratio = medians[tool] / medians["ravelmap"]
            say("%-36s %-9s %10.4f %14.2f" % (c.title if tool == "ravelmap" else "", tool,
                                             medians[tool], ratio))
        size = c.input_bytes()
        say("%-36s ravelmap peak memory %.1f MiB, input %.1f MiB: %.2f x input"
            % ("", peak / 1024.0, size / 1048576.0, peak * 1024.0 / size))
    say("")
    for c, medians, peak in results:
        fastest = min(medians[t] for t in ("numpy", "awk"))
        speed = fastest / medians["ravelmap"]
        if c.key == "a":
            target(">= 4x the fastest peer", speed, speed >= 4)
            target(">= 8x numpy", medians["numpy"] / medians["ravelmap"],
                   medians["numpy"] / medians["ravelmap"] >= 8)
            floor = medians["ravelmap"] / medians["cat"]
            say("  (a) within 20x of cat: ravelmap takes %.1fx cat's time: %s"
                % (floor, "met" if floor <= 20 else "MISSED"))
            memory = peak * 1024.0 / c.input_bytes()
            say("  (a) peak memory at most 3x the input: %.2fx: %s"
                % (memory, "met" if memory <= 3 else "MISSED"))
        if c.key == "b":
            target(">= 3x the fastest peer", speed, speed >= 3, "(b)")
    if os.path.exists(os.path.join(work, "a", "pairs.dat")):
        counts = allocations(args.ravelmap, args.count_allocations, work)
        say("  ravelmap allocations: %s"
            % ", ".join("%d for %s pairs" % (n, format(p, ",")) for p, n in counts.items()))
        say("  per line beyond the first 5,000: %.6f"
            % ((counts[1000000] - counts[5000]) / 995000.0))
    if failed:
        say("OUTPUTS DIFFER: see above")
    return 1 if failed else 0


def target(text, value, met, label="(a)"):
    say("  %s %s: %.2fx: %s" % (label, text, value, "met" if met else "MISSED"))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    sys.exit(main())
