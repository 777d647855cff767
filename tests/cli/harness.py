"""What the command-line tests share: the command under test, the platform it
was built for, and the entry point of a test file.

A test file is run as

    python3 test_x.py [RUNNER ...] /path/to/quillmark

where RUNNER is what starts the binary, such as scripts/wine-run.sh for a
Windows build under Wine. QUILLMARK_WINE=1 in the environment says that the
binary is a Windows one run under Wine.
"""

import os
import re
import sys
import unittest

# The command line that starts the binary; filled in by main().
COMMAND = []

UNDER_WINE = os.environ.get("QUILLMARK_WINE") == "1"
# The binary's platform, which decides the texts it prints: Win32 error codes,
# `\` in joined paths.
WINDOWS = os.name == "nt" or UNDER_WINE

# The separator that the binary's Path::join puts between a directory and a name.
SEP = "\\" if WINDOWS else "/"

WINE_MESSAGES = "Wine's texts for Win32 error codes are not Windows' own"


def os_error(linux, windows):
    """Rust's debug form of an OS error on the binary's platform, from
    (code, kind, message) as Linux and as Windows give them."""
    code, kind, message = windows if WINDOWS else linux
    return 'Os { code: %d, kind: %s, message: "%s" }' % (code, kind, message)


_OS_MESSAGE = re.compile(rb'(Os \{ code: -?\d+, kind: \w+, message: )(\\?")(.*?)\2 \}')


def comparable(output):
    """The output as compared: under Wine, with the messages of OS errors
    left out (their codes and kinds stay)."""
    if not UNDER_WINE:
        return output
    return _OS_MESSAGE.sub(rb'\1\2(text not compared under Wine)\2 }', output)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: %s [RUNNER ...] BINARY" % sys.argv[0])
    COMMAND[:] = [os.path.abspath(arg) if os.path.exists(arg) else arg for arg in sys.argv[1:]]
    del sys.argv[1:]
    if UNDER_WINE:
        print("note: the texts of Win32 errors are not compared (%s); their codes and kinds are"
              % WINE_MESSAGES, file=sys.stderr)
    program = unittest.main(verbosity=2, exit=False)
    result = program.result
    passed = result.testsRun - len(result.skipped)
    if not result.wasSuccessful():
        sys.exit(1)
    if passed == 0:
        sys.exit("cli tests: nothing ran")
    # The line that the test driver looks for.
    print("cli tests: %d passed, %d skipped" % (passed, len(result.skipped)))
