#!/usr/bin/env python3
"""Prints one line for every test that a ctest run skipped, with the reason
the test gave, read from ctest's log of the run:

    scripts/skipped-tests.py BUILD_DIR

ctest lists a skipped GoogleTest test without its reason, and a Python suite
is one ctest test whose skipped cases it does not list at all; both reasons
are in the tests' output, which ctest keeps in Testing/Temporary/LastTest.log.
"""

import pathlib
import re
import sys

# "12/82 Test: engine.Trim.Something": the ctest test whose output follows.
CTEST_TEST = re.compile(r"^\d+/\d+ Test: (?P<name>.+)$")
# GoogleTest: "file.cpp:146: Skipped", then the reason, up to "[  SKIPPED ] …".
GTEST_SKIPPED = re.compile(r"^.*:\d+: Skipped$")
GTEST_END = re.compile(r"^\[  SKIPPED \] ")
# unittest at verbosity 2: "test_x (module.Class.test_x) ... skipped 'reason'".
# The reason is written as Python's repr of a string: in double quotes when it
# holds a single quote.
UNITTEST_SKIPPED = re.compile(
    r"^(?P<case>\w+) \((?P<where>[\w.]+)\) \.\.\. skipped (?P<quote>['\"])(?P<reason>.*)(?P=quote)$")


def skipped(log):
    """(test, reason) for each skipped test in the text of LastTest.log."""
    found = []
    test = None
    reason = None  # the lines of a GoogleTest reason being read
    for line in log.splitlines():
        started = CTEST_TEST.match(line)
        if started:
            test, reason = started.group("name"), None
            continue
        if reason is not None:
            if GTEST_END.match(line):
                found.append((test, " ".join(part.strip() for part in reason if part.strip())))
                reason = None
            else:
                reason.append(line)
            continue
        if GTEST_SKIPPED.match(line):
            reason = []
            continue
        case = UNITTEST_SKIPPED.match(line)
        if case:
            where = case.group("where").split(".")
            name = ".".join(where[1:]) if len(where) > 1 else case.group("case")
            found.append(("%s: %s" % (test, name), case.group("reason")))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s BUILD_DIR" % sys.argv[0])
    log = pathlib.Path(sys.argv[1], "Testing", "Temporary", "LastTest.log")
    if not log.is_file():
        sys.exit("skipped-tests: %s: no ctest log" % log)
    for test, reason in skipped(log.read_text(encoding="utf-8", errors="replace")):
        print("skipped: %s (%s)" % (test, reason))


if __name__ == "__main__":
    main()
