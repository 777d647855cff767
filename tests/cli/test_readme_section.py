"""The README's section as the command reads and shows it: its markers and
code blocks, against what cmark-gfm makes of the same text (the lines the
reader takes for the markers are the HTML comments that cmark-gfm keeps as
blocks, and every other marker line lies inside one of cmark-gfm's code
blocks); the help for a marker that is nearly right; and the difference that
--check prints.

Run as: python3 test_readme_section.py [RUNNER ...] /path/to/quillmark (see harness.py)

Without cmark-gfm on the PATH, the comparison is skipped and says why; the
reader's own results are checked either way.
"""

import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import harness
from harness import COMMAND


START = "<!-- quillmark start -->"
END = "<!-- quillmark end -->"
MANIFEST = "[features]\n## Fast mode.\nfast = []\n"
LIST = "* **`fast`** \u2014  Fast mode.\n"
# The line the section holds in every case; the markers around it are the
# ones a reader that follows CommonMark takes for the section.
OLD = "OLD\n"
SECTION = START + "\n" + OLD + END + "\n"
# Marker lines where they are code.
CODE = START + "\ncode\n" + END + "\n"
CMARK = shutil.which("cmark-gfm")
NAMESPACE = "{http://commonmark.org/xml/1.0}"

# Each case: a README in which exactly one pair of marker lines is the
# section, and every other marker line is code.
CASES = [
    ("a backtick fence's info string holds no backtick: the line is inline code",
     "``` `x` ``` inline\n" + SECTION + "after\n"),
    ("a tilde fence's info string may hold backticks",
     "~~~ `x`\n" + CODE + "~~~\n" + SECTION),
    ("a fence indented four spaces is indented code",
     "intro\n\n    ```\n" + SECTION),
    ("a fence indented by a tab is indented code",
     "intro\n\n\t```\n" + SECTION),
    ("a fence indented three spaces is a fence",
     "   ```\n" + CODE + "   ```\n" + SECTION),
    ("marker lines in indented code are text",
     "Put these where the list goes:\n\n    " + START + "\n    " + END + "\n\n" + SECTION),
    ("marker lines indented by tabs after a blank line are text",
     "intro\n\n\t" + START + "\n\t" + END + "\n\n" + SECTION),
    ("a shorter fence does not close a block",
     "````\n```\n" + CODE + "````\n" + SECTION),
    ("a fence with an info string does not close a block",
     "```\n``` rust\n" + CODE + "```\n" + SECTION),
    ("a fence indented four spaces does not close a block",
     "```\n    ```\n" + CODE + "```\n" + SECTION),
    ("a fence of the other character does not close a block",
     "```\n~~~\n" + CODE + "```\n" + SECTION),
    ("a closing fence indented three spaces, longer, with blanks after it",
     "```\n" + CODE + "   `````  \t\n" + SECTION),
    ("two backticks are no fence", "``\n" + SECTION),
]


def cmark_blocks(text):
    """The first lines of cmark-gfm's HTML blocks, and the line ranges of its
    code blocks, for `text`."""
    xml = subprocess.run([CMARK, "-t", "xml", "--sourcepos"], input=text.encode(),
                         capture_output=True, check=True, timeout=60).stdout
    html = {}
    code = []
    for node in ElementTree.fromstring(xml).iter():
        position = node.get("sourcepos")
        if position is None:
            continue
        begin, end = (int(part.split(":")[0]) for part in position.split("-"))
        if node.tag == NAMESPACE + "html_block":
            html[begin] = (node.text or "").strip()
        elif node.tag == NAMESPACE + "code_block":
            code.append((begin, end))
    return html, code


def run(*args, cwd):
    return subprocess.run([*COMMAND, *args], capture_output=True, cwd=cwd, timeout=60)


class Section(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.crate = Path(self._tmp.name)
        (self.crate / "Cargo.toml").write_text(MANIFEST)

    def tearDown(self):
        self._tmp.cleanup()


class Fences(Section):

    def test_the_reader_takes_the_markers_that_commonmark_does(self):
        for name, text in CASES:
            with self.subTest(name):
                path = self.crate / "README.md"
                path.write_bytes(text.encode())
                result = run("--write", "README.md", cwd=self.crate)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(path.read_bytes().decode(), text.replace(OLD, LIST, 1))

    @unittest.skipIf(CMARK is None, "cmark-gfm is not on the PATH, so the cases are not compared "
                     "with its reading")
    def test_the_cases_are_what_cmark_gfm_reads(self):
        for name, text in CASES:
            with self.subTest(name):
                lines = text.split("\n")
                section = lines.index(OLD.rstrip("\n")) + 1  # 1-based line of OLD
                html, code = cmark_blocks(text)
                comments = {line for line, block in html.items() if block in (START, END)}
                self.assertEqual(comments, {section - 1, section + 1})
                for number, line in enumerate(lines, 1):
                    if line.strip() in (START, END) and number not in comments:
                        self.assertTrue(any(begin <= number <= end for begin, end in code),
                                        "line %d is not code for cmark-gfm" % number)


class NearMarkers(Section):
    def test_the_line_that_comes_close_is_named(self):
        (self.crate / "README.md").write_text("# Demo\n<!-- quillmark-start -->\n" + END + "\n")
        result = run("--check", "README.md", cwd=self.crate)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertEqual(
            result.stderr.decode(),
            "error: README.md: no `" + START + "` line; add one before the `" + END +
            "` line (line 3)\nhelp: line 2 (`<!-- quillmark-start -->`) is close to `" + START +
            "`; write the marker exactly as shown\n")


class CheckDiff(Section):
    def test_each_change_in_its_own_hunk(self):
        names = ["f%02d" % i for i in range(20)]
        (self.crate / "Cargo.toml").write_text(
            "[features]\n" + "".join("## Feature %s.\n%s = []\n" % (n, n) for n in names))
        items = ["* **`%s`** \u2014  Feature %s.\n" % (n, n) for n in names]
        stale = list(items)
        stale[3] = stale[3].replace("Feature", "Old")
        stale[15] = stale[15].replace("Feature", "Old")
        (self.crate / "README.md").write_text(START + "\n" + "".join(stale) + END + "\n")
        result = run("--check", "README.md", cwd=self.crate)
        self.assertEqual(result.returncode, 1)

        def hunk(line, change):
            shown = [" " + item for item in items[change - 3:change + 4]]
            shown[3] = "-" + stale[change] + "+" + items[change]
            return "Diff in README.md at line %d:\n" % line + "".join(shown)

        self.assertEqual(result.stdout.decode(), hunk(2, 3) + hunk(14, 15))

    def test_a_difference_too_large_is_one_block_with_a_note(self):
        stale = "".join("old %d\n" % i for i in range(5000))
        (self.crate / "README.md").write_text(START + "\n" + stale + END + "\n")
        result = run("--check", "README.md", cwd=self.crate)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.decode(), "Diff in README.md at line 2:\n" +
                         "".join("-" + line for line in stale.splitlines(keepends=True)) +
                         "+" + LIST)
        self.assertTrue(result.stderr.decode().startswith(
            "note: README.md: the difference is too large to compare line by line; it is shown "
            "as one block, from the first changed line to the last\nerror: "), result.stderr)


if __name__ == "__main__":
    harness.main()
