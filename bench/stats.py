"""The statistics of the benchmark scripts, in one place.

As a command, reads numbers one a line from FILE (or standard input):

    python3 bench/stats.py median|min|summary [FILE]

`summary` prints "min X s, median Y s over N".
"""

import sys


def median(values):
    """The middle value; of an even count, the lower of the two middle ones,
    so that it is always a value that was measured."""
    ordered = sorted(values)
    return ordered[(len(ordered) - 1) // 2]


def spread(values):
    """The range of the values as a fraction of their median."""
    middle = median(values)
    return (max(values) - min(values)) / middle if middle else 0.0


def summary(values):
    return "min %.3f s, median %.3f s over %d" % (min(values), median(values), len(values))


def main(argv):
    if len(argv) not in (2, 3) or argv[1] not in ("median", "min", "summary"):
        sys.exit("usage: stats.py median|min|summary [FILE]")
    source = open(argv[2], encoding="utf-8") if len(argv) == 3 else sys.stdin
    values = [float(line) for line in source if line.strip()]
    if not values:
        sys.exit("stats.py: no numbers")
    if argv[1] == "median":
        print("%.3f" % median(values))
    elif argv[1] == "min":
        print("%.3f" % min(values))
    else:
        print(summary(values))


if __name__ == "__main__":
    main(sys.argv)
