"""Prints the units of a cargo build, from the HTML that `cargo build
--timings` writes, in the order they started:

    python3 bench/cargo_timings.py target/cargo-timings/cargo-timing-*.html
"""

import json
import re
import sys


def main(path):
    html = open(path, encoding="utf-8").read()
    match = re.search(r"const UNIT_DATA = (\[.*?\]);\n", html, re.S)
    if not match:
        sys.exit("cargo_timings.py: no unit data in " + path)
    for unit in sorted(json.loads(match.group(1)), key=lambda u: u["start"]):
        name = unit["name"] + " " + unit["version"]
        if unit.get("target", "").strip():
            name += unit["target"]
        print("    %-44s start %6.2f  duration %6.2f" % (name, unit["start"], unit["duration"]))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: cargo_timings.py CARGO-TIMING.html")
    main(sys.argv[1])
