"""Tests of the command's two programs as their entries start them: the
CMake-built quillmark and the cargo-built cargo-quillmark, the latter run
directly and as cargo runs a subcommand.

Run as: python3 test_entries.py [RUNNER ...] /path/to/quillmark-or-cargo-quillmark
(see harness.py)
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import COMMAND


def big_crate(folder, features):
    """A crate whose list is far longer than a pipe holds, with one
    undocumented feature for the lint to find, and a README whose list is
    out of date."""
    lines = ["[package]", 'name = "big"', 'version = "0.1.0"', "", "[features]"]
    for i in range(features):
        lines += ["## Feature number %d, documented." % i, "f%d = []" % i]
    lines.append("undocumented = []")
    (folder / "Cargo.toml").write_text("\n".join(lines) + "\n", encoding="utf-8")
    (folder / "README.md").write_text(
        "<!-- quillmark start -->\n<!-- quillmark end -->\n", encoding="utf-8")


def is_cargo_built():
    return Path(COMMAND[-1]).name.startswith("cargo-quillmark")


class ProgramName(unittest.TestCase):
    """The usage names the program the way the user ran it."""

    def test_usage_and_help(self):
        if is_cargo_built():
            # cargo runs `cargo quillmark ARGS` as `cargo-quillmark quillmark ARGS`.
            cases = [([], "cargo-quillmark"), (["quillmark"], "cargo quillmark")]
        else:
            cases = [([], "quillmark")]
        for first, program in cases:
            with self.subTest(program):
                help_text = subprocess.run([*COMMAND, *first, "--help"], capture_output=True,
                                           stdin=subprocess.DEVNULL, timeout=60)
                usage = help_text.stdout.decode().split("\n\n", 1)[0] + "\n"
                lines = usage.splitlines()
                self.assertTrue(lines[0].startswith("Usage: %s [--feature-label LABEL] " % program),
                                usage)
                for line in lines[1:-1]:
                    self.assertRegex(line, r"^ {%d}\[" % len("Usage: %s " % program))
                self.assertEqual(lines[-1], "       %s -h | --help | -V | --version" % program)
                wrong = subprocess.run([*COMMAND, *first, "--frobnicate"], capture_output=True,
                                       stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(wrong.stderr.decode(),
                                 "%s: unknown option '--frobnicate'\n%s" % (program, usage))
                self.assertEqual(wrong.returncode, 2)


class ClosedOutput(unittest.TestCase):
    """A reader that goes away before the output ends (`quillmark | head -1`)
    is no failure: nothing more is printed, and the run ends with the status
    and the standard error it has when its output is read whole."""

    @classmethod
    def setUpClass(cls):
        cls._tmp = tempfile.TemporaryDirectory()
        cls.crate = Path(cls._tmp.name)
        big_crate(cls.crate, 20000)

    @classmethod
    def tearDownClass(cls):
        cls._tmp.cleanup()

    def run_to_first_line(self, args):
        """Runs the command, reads the first line of its output and closes
        the pipe; gives that line, the standard error and the status."""
        process = subprocess.Popen([*COMMAND, *args], cwd=self.crate, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            first = process.stdout.readline()
            process.stdout.close()
            stderr = process.stderr.read()
            return first, stderr, process.wait(timeout=60)
        finally:
            process.kill()
            process.wait()
            process.stderr.close()

    def test_a_reader_that_goes_away(self):
        for args, status in [
            (["."], 0),
            (["--format", "json", "."], 0),
            # An out-of-date README: the difference is cut short, the error
            # and the lint's warning are on standard error as always.
            (["--check", "README.md", "--lint", "."], 1),
        ]:
            with self.subTest(args=args):
                whole = subprocess.run([*COMMAND, *args], cwd=self.crate, capture_output=True,
                                       stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(whole.returncode, status, whole.stderr)
                self.assertGreater(len(whole.stdout), 1 << 20)
                first, stderr, returncode = self.run_to_first_line(args)
                self.assertTrue(first and whole.stdout.startswith(first), first)
                self.assertEqual(stderr, whole.stderr)
                self.assertEqual(returncode, status)

    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full here")
    def test_output_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([*COMMAND, "."], cwd=self.crate, stdout=full,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.stderr, b"error: Can't write to standard output\n")
        self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    harness.main()
