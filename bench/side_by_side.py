"""Two builds of quillmark side by side on the same files, in one run.

    python3 bench/side_by_side.py [--runs N] [--cpu CPU] [--toml-parse PROGRAM]
        NAME_A BUILD_A NAME_B BUILD_B FILE...

BUILD_A and BUILD_B are CMake build folders of the `bench` preset. For every
file, N rounds (5 by default), each running A and then B: the command
(BUILD/cli/quillmark) as a fresh process under /usr/bin/time, its wall time
from spawn to reap and its peak resident set; then process_toml's best warm
call (BUILD/bench/quillmark_engine_loop --calls 5), a diagnosis. A file
`NAME.label` beside `NAME.toml` holds the feature label to pass. One untimed
run of each command comes first. The whole run is pinned to CPU (2 by
default) when the system allows it; the children inherit it. Prints a Markdown table: the medians, the range of each side's
runs as a fraction of its median (the run-to-run spread), the largest peak
resident set, and whether the two commands wrote the same Markdown.
"""

import argparse
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from stats import median, spread  # noqa: E402


def run_command(argv, output, scratch):
    """Runs argv with standard output to the file `output`; returns the wall
    time in seconds, spawn to reap, and the peak resident set in kB. The peak
    comes from /usr/bin/time, a small program: Linux counts in a child's peak
    the resident set of the process that spawned it, which for this script
    is larger than the command's on the small files."""
    measure = os.path.join(scratch, "rss")
    with open(output, "wb") as out:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measure] + argv,
                                stdout=out).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("side_by_side.py: %s exited with %d" % (" ".join(argv), status))
    with open(measure, encoding="utf-8") as text:
        return wall, int(text.read().split()[-1])


def best_warm_call(program, label_args, path):
    text = subprocess.run([program, "--calls", "5"] + label_args + [path], check=True,
                          capture_output=True, text=True).stdout
    match = re.search(r"^best warm call: ([0-9.]+) ms", text, re.M)
    if not match:
        sys.exit("side_by_side.py: no best warm call in the output of " + program)
    return float(match.group(1))


def digest(path):
    return hashlib.md5(pathlib.Path(path).read_bytes()).hexdigest()[:12]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=2)
    parser.add_argument("--toml-parse")
    parser.add_argument("name_a")
    parser.add_argument("build_a")
    parser.add_argument("name_b")
    parser.add_argument("build_b")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    try:
        os.sched_setaffinity(0, {args.cpu})
        pinned = "pinned to CPU %d" % args.cpu
    except (AttributeError, OSError):
        pinned = "not pinned"
    sides = [(args.name_a, args.build_a), (args.name_b, args.build_b)]

    print("A = %s, B = %s; median of %d alternating runs, %s; spread = (max - min) / median"
          % (args.name_a, args.name_b, args.runs, pinned))
    print()
    print("| File | MB | command A s (spread) | command B s (spread) | B/A "
          "| peak RSS A / B MB | Markdown | warm call A / B ms | toml++ ms |")
    print("|---|---|---|---|---|---|---|---|---|")
    notes = []
    with tempfile.TemporaryDirectory(prefix="quillmark-side.") as scratch:
        for path in args.files:
            label_file = pathlib.Path(path).with_suffix(".label")
            label_args = []
            if label_file.exists():
                label_args = ["--feature-label", label_file.read_text(encoding="utf-8")]
            walls = [[], []]
            rss = [[], []]
            warm = [[], []]
            outputs = [os.path.join(scratch, "a.md"), os.path.join(scratch, "b.md")]
            # One untimed run of each first: the file and both programs in
            # the page cache.
            for side, (_, build) in enumerate(sides):
                cli = os.path.join(build, "cli", "quillmark")
                run_command([cli] + label_args + [path], outputs[side], scratch)
            for _ in range(args.runs):
                for side, (_, build) in enumerate(sides):
                    cli = os.path.join(build, "cli", "quillmark")
                    wall, kb = run_command([cli] + label_args + [path], outputs[side], scratch)
                    walls[side].append(wall)
                    rss[side].append(kb)
                    loop = os.path.join(build, "bench", "quillmark_engine_loop")
                    warm[side].append(best_warm_call(loop, label_args, path))
            same = "same" if digest(outputs[0]) == digest(outputs[1]) else "differs"
            toml = "—"
            if args.toml_parse:
                line = subprocess.run([args.toml_parse, "--runs", "3", path], check=True,
                                      capture_output=True, text=True).stdout
                toml = line.strip().split("\t")[-1]
            name = pathlib.Path(path).stem
            a, b = median(walls[0]), median(walls[1])
            print("| %s | %.2f | %.3f (%.0f %%) | %.3f (%.0f %%) | %.2f× | %.1f / %.1f | %s "
                  "| %.1f / %.1f | %s |"
                  % (name, os.path.getsize(path) / 1e6, a, spread(walls[0]) * 100, b,
                     spread(walls[1]) * 100, b / a if a else 0.0, max(rss[0]) * 1024 / 1e6,
                     max(rss[1]) * 1024 / 1e6, same, median(warm[0]), median(warm[1]), toml))
            notes.append("%s: Markdown A %s, B %s; command A runs %s s, B runs %s s"
                         % (name, digest(outputs[0]), digest(outputs[1]),
                            " ".join("%.3f" % w for w in walls[0]),
                            " ".join("%.3f" % w for w in walls[1])))
    print()
    for note in notes:
        print("- " + note)


if __name__ == "__main__":
    main()
