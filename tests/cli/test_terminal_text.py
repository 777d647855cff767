"""Text from a file on a terminal: the command's text output shows the control
characters of a manifest, a README or a file name as pictures of them, while
the Markdown it writes keeps them byte for byte.

Run as: python3 test_terminal_text.py [RUNNER ...] /path/to/quillmark (see harness.py)
"""

import re
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import COMMAND, WINDOWS


START = "<!-- quillmark start -->"
END = "<!-- quillmark end -->"
# A terminal's title set to "PWNED", and red text: what a raw byte can do.
TITLE = "\x1b]0;PWNED\x07"
RED = "\x1b[31m"
SHOWN_TITLE = "\u241b]0;PWNED\u2407"
SHOWN_RED = "\u241b[31m"
MANIFEST = ("[features]\n"
            "## Fast " + TITLE + " mode.\n"
            "fast = []\n"
            "\"pa" + RED + "ck\" = []\n")
LISTED = "* **`fast`** \u2014  Fast " + TITLE + " mode."
SHOWN_LISTED = LISTED.replace(TITLE, SHOWN_TITLE)
HEAD = "# Demo\nRead " + RED + "this\n" + START + "\n"
README = HEAD + LISTED + "\n* old " + RED + "\n" + END + "\n"
# Control characters but the tab and the line feed, DEL and the C1 controls.
RAW = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def run(*args, cwd):
    return subprocess.run([*COMMAND, *args], capture_output=True, cwd=cwd, timeout=60)


class TerminalText(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.crate = Path(self._tmp.name)
        self.write("Cargo.toml", MANIFEST)

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, text):
        (self.crate / name).write_bytes(text.encode())

    def assert_shown(self, output, *pieces):
        """No raw control character in `output`, and each piece in it."""
        self.assertIsNone(RAW.search(output), output)
        text = output.decode()
        for piece in pieces:
            self.assertIn(piece, text)

    def test_text_output_shows_control_characters_as_pictures(self):
        crlf = README.replace("\n", "\r\n").replace(START + "\r\n", START + "\n")
        fault = ("[features]\n"
                 "## Fast.\n"
                 "## ```rust" + TITLE + "\n"
                 "\"fa" + RED + "st\" = []\n")
        cases = [
            # (what, manifest, README, arguments, stream, pieces shown)
            ("the difference's lines", MANIFEST, README, ["--check", "README.md"], "stdout",
             ["\n " + SHOWN_LISTED + "\n-* old " + SHOWN_RED + "\n"]),
            ("lines whose endings show", MANIFEST, crlf, ["--check", "README.md"], "stdout",
             ["\n-" + SHOWN_LISTED + "\\r\n+" + SHOWN_LISTED + "\n-* old " + SHOWN_RED + "\\r\n"]),
            ("the lint's feature names", MANIFEST, None, ["--lint"], "stderr",
             ["feature `pa" + SHOWN_RED + "ck` has no documentation",
              "--allow 'pa" + SHOWN_RED + "ck'"]),
            ("a line that would break the section", fault, README, ["--check", "README.md"],
             "stderr", ["feature `fa" + SHOWN_RED + "st` opens",
                        "Cargo.toml:3: `` ```rust" + SHOWN_TITLE + " ``"]),
        ]
        for what, manifest, readme, args, stream, pieces in cases:
            with self.subTest(what):
                self.write("Cargo.toml", manifest)
                if readme is not None:
                    self.write("README.md", readme)
                result = run(*args, cwd=self.crate)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assert_shown(result.stdout, *(pieces if stream == "stdout" else []))
                self.assert_shown(result.stderr, *(pieces if stream == "stderr" else []))

    def test_the_markdown_keeps_the_bytes_that_the_difference_shows_as_pictures(self):
        self.write("README.md", HEAD + "* old\n" + END + "\n")
        check = run("--check", "README.md", cwd=self.crate)
        self.assertEqual(check.returncode, 1, check.stderr)
        self.assert_shown(check.stdout, "\n+" + SHOWN_LISTED + "\n")

        markdown = run(cwd=self.crate)
        self.assertEqual((markdown.returncode, markdown.stderr), (0, b""))
        self.assertIn(("\n" + LISTED + "\n").encode(), b"\n" + markdown.stdout)

        written = run("--write", "README.md", cwd=self.crate)
        self.assertEqual((written.returncode, written.stdout, written.stderr), (0, b"", b""))
        self.assertEqual((self.crate / "README.md").read_bytes(),
                         HEAD.encode() +
                         markdown.stdout + (END + "\n").encode())

    @unittest.skipIf(WINDOWS, "Windows file names cannot hold a line feed")
    def test_file_names_with_a_line_feed(self):
        readme = "READ\nME.md"
        manifest = "Car\ngo.toml"
        self.write(manifest, MANIFEST)
        markdown = run(manifest, cwd=self.crate).stdout.decode()
        endings = START + "\n" + markdown.replace("\n", "\r\n") + END + "\n"
        cases = [
            # (what, README, arguments, stream, pieces shown)
            ("a difference", README, ["--check", readme, manifest], "stdout",
             ["Diff in READ\u240aME.md at line 4:\n"]),
            ("line endings alone", endings, ["--check", readme, manifest], "stdout",
             ["Diff in READ\u240aME.md at line 2: only the line endings differ"]),
            ("a difference too large to compare line by line",
             START + "\n" + "x\n" * 5000 + END + "\n", ["--check", readme, manifest], "stderr",
             ["note: READ\u240aME.md: the difference is too large"]),
            ("the lint's locations", None, ["--lint", manifest], "stderr",
             ["--> Car\u240ago.toml:4:1\n"]),
        ]
        for what, text, args, stream, pieces in cases:
            with self.subTest(what):
                if text is not None:
                    self.write(readme, text)
                result = run(*args, cwd=self.crate)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assert_shown(getattr(result, stream), *pieces)


if __name__ == "__main__":
    harness.main()
