"""The crate author's workflow through the built binary: a README's feature
section written and checked, the lint, and the JSON document.

Run as: python3 test_workflow.py [RUNNER ...] /path/to/quillmark (see harness.py)
"""

import json
import os
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import COMMAND, SEP, WINDOWS


START = "<!-- quillmark start -->"
END = "<!-- quillmark end -->"
MANIFEST = """[package]
name = "demo"

[features]
default = ["std"]
#! ### Platform
## Use the standard library.
std = ["alloc"]
## Collections.
alloc = []
   simd = []
_internal = []

[dependencies]
## Serialize.
serde = { version = "1", optional = true }
rand = { version = "0.8", optional = true }
"""


def run(*args, cwd=None, stdin=b""):
    return subprocess.run([*COMMAND, *args], input=stdin, capture_output=True, cwd=cwd, timeout=60)


class Workflow(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.crate = Path(self._tmp.name) / "crate"
        self.crate.mkdir()
        (self.crate / "Cargo.toml").write_text(MANIFEST)
        self.markdown = run(cwd=self.crate).stdout

    def tearDown(self):
        self._tmp.cleanup()

    def readme(self, data, name="README.md"):
        path = self.crate / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path


class ReadmeSection(Workflow):
    def test_write_then_check_keeps_every_byte_outside_the_markers(self):
        cases = [
            ("LF", "\n", b"# Demo\n\n" + b"\xff not UTF-8\n"),
            ("CRLF", "\r\n", b"# Demo\r\n"),
            ("indented markers", "\n", b"intro\n"),
        ]
        for name, eol, head in cases:
            with self.subTest(name):
                pad = "  " if name == "indented markers" else ""
                tail = ("after" + eol + "```" + eol + START + eol + "```" + eol).encode()
                before = head + (pad + START + eol + "stale" + eol + pad + END + eol).encode() + tail
                path = self.readme(before)
                self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
                after = path.read_bytes()
                section = self.markdown.replace(b"\n", eol.encode())
                expected = before.replace(("stale" + eol).encode(), section)
                self.assertEqual(after, expected)
                check = run("--check", "README.md", cwd=self.crate)
                self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))

    def test_unchanged_section_is_not_written(self):
        path = self.readme(START + "\n" + self.markdown.decode() + END + "\n")
        os.utime(path, (1_000_000, 1_000_000))
        self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
        self.assertEqual(path.stat().st_mtime, 1_000_000)

    def test_stale_section_fails_the_check_with_a_diff_and_is_left_alone(self):
        text = "# Demo\n" + START + "\n" + self.markdown.decode() + END + "\n"
        path = self.readme(text.replace("Collections.", "Old words."))
        before = path.read_bytes()
        result = run("--check", "README.md", "--feature-label", "<{feature}>", cwd=self.crate)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(
            result.stderr,
            b"error: README.md: the feature list is out of date; run "
            b"`quillmark --feature-label '<{feature}>' --write README.md`\n",
        )
        diff = result.stdout.decode()
        self.assertTrue(diff.startswith("Diff in README.md at line 3:\n"), diff)
        self.assertIn("\n-* **`std`**", diff)
        self.assertIn("\n+* <std>", diff)
        self.assertEqual(path.read_bytes(), before)

        plain = run("--check", "README.md", "crate", cwd=self.crate.parent)
        self.assertEqual(plain.returncode, 1)
        self.assertIn(b"Can't open README.md", plain.stderr)

    def test_suggested_command_names_the_path_quoted(self):
        self.readme(START + "\nold\n" + END + "\n")
        odd = self.crate.parent / "my crate"
        odd.mkdir()
        (odd / "Cargo.toml").write_text(MANIFEST)
        result = run("--check", str(self.crate / "README.md"), "my crate", cwd=self.crate.parent)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.endswith(b" 'my crate'`\n"), result.stderr)

    def test_marker_errors_leave_the_file_untouched(self):
        cases = [
            ("no markers", "# Demo\n", "no `" + START + "` line"),
            ("no start", "x\n" + END + "\n", "no `" + START + "` line; add one before"),
            ("no end", START + "\n", "no `" + END + "` line; add one after"),
            ("end first", END + "\n" + START + "\n", "comes before"),
            ("start twice", START + "\n" + START + "\n" + END + "\n", "appears more than once"),
            ("end twice", START + "\n" + END + "\n" + END + "\n", "appears more than once"),
            ("markers only in a code block", "~~~\n" + START + "\n" + END + "\n~~~\n",
             "no `" + START + "` line"),
        ]
        for name, text, message in cases:
            for option in ("--write", "--check"):
                with self.subTest(name, option=option):
                    path = self.readme(text)
                    result = run(option, "README.md", cwd=self.crate)
                    self.assertEqual(result.returncode, 1)
                    self.assertTrue(result.stderr.startswith(b"error: README.md: "), result.stderr)
                    self.assertIn(message.encode(), result.stderr)
                    self.assertEqual(path.read_bytes(), text.encode())

    def test_a_list_that_would_break_the_section_is_refused(self):
        # Lines of their own in the list: a `#!` line, and a `##` line after
        # a feature's first. Written as they stand, they would leave a README
        # that every later run rejects.
        def refused(where, what):
            return ("README.md: the feature list would break the section: " + where + " " +
                    what)

        marker = "has a line that reads as a marker"
        fence = "opens a code block that it does not close"
        cases = [
            ("an end marker in a feature's second line",
             "[features]\n## Fast.\n## " + END + "\nfast = []\n",
             refused("the documentation of feature `fast`", marker + " (Cargo.toml:3: `" + END +
                     "`); reword that line")),
            ("a start marker in a `#!` line",
             "[features]\n#! " + START + "\n## Fast.\nfast = []\n",
             refused("a `#!` text block", marker + " (Cargo.toml:2: `" + START +
                     "`); reword that line")),
            ("an indented marker after an item",
             "[features]\n## A.\na = []\n## B.\n##    " + START + "  \nb = []\n",
             refused("the documentation of feature `b`", marker + " (Cargo.toml:5: `" + START +
                     "`); reword that line")),
            ("a fence that nothing closes",
             "[features]\n## Fast.\n## ```rust\n## let x = 1;\nfast = []\n",
             refused("the documentation of feature `fast`", fence +
                     " (Cargo.toml:3: `` ```rust ``); close the block there")),
            ("a tilde fence of an optional dependency",
             "[dependencies]\n## Serde.\n##  ~~~~\nserde = { version = '1', optional = true }\n",
             refused("the documentation of optional dependency `serde`", fence +
                     " (Cargo.toml:3: `~~~~`); close the block there")),
            ("a feature whose name holds a backtick",
             "[features]\n## Fast.\n## " + END + "\n\"a`b\" = []\n",
             refused("the documentation of feature `` a`b ``", marker + " (Cargo.toml:3: `" +
                     END + "`); reword that line")),
        ]
        for name, manifest, message in cases:
            (self.crate / "Cargo.toml").write_text(manifest)
            for option in ("--write", "--check"):
                with self.subTest(name, option=option):
                    text = "# Demo\n" + START + "\nold\n" + END + "\n```\nafter\n```\n"
                    path = self.readme(text)
                    result = run(option, "README.md", cwd=self.crate)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (1, b"", ("error: " + message + "\n").encode()))
                    self.assertEqual(path.read_bytes(), text.encode())

    def test_a_fault_of_the_label_is_placed_by_its_line_in_the_readme(self):
        # No item of the manifest wrote the line: the label did.
        (self.crate / "Cargo.toml").write_text("[features]\n## Fast.\nfast = []\n")
        text = "# Demo\n" + START + "\nold\n" + END + "\n"
        path = self.readme(text)
        result = run("--check", "README.md", "--feature-label", "{feature}\n```", cwd=self.crate)
        self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                         (1, b"", "error: README.md: the feature list would break the section: "
                          "line 4 of the README, once the list is written, opens a code block "
                          "that nothing closes (`` ``` \u2014  Fast. ``); close the block there\n"))
        self.assertEqual(path.read_bytes(), text.encode())

    def test_fences_and_markers_that_keep_the_section_whole(self):
        cases = [
            ("a fence on a bullet's line", "[features]\n## ```\na = []\n"),
            ("a block opened and closed by one feature",
             "[features]\n## A:\n## ```\n## " + END + "\n## ```\na = []\n"),
            ("a block closed by the next item", "[features]\n## A\n## ~~~\na = []\n"
             "## B\n## ~~~\nb = []\n"),
            ("a marker's words inside a line", "[features]\n## A\n## see " + END + "\na = []\n"),
        ]
        for name, manifest in cases:
            with self.subTest(name):
                (self.crate / "Cargo.toml").write_text(manifest)
                path = self.readme(START + "\nold\n" + END + "\n")
                result = run("--write", "README.md", cwd=self.crate)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertNotIn(b"old", path.read_bytes())
                check = run("--check", "README.md", cwd=self.crate)
                self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))

    def test_a_check_that_differs_in_line_endings_shows_them(self):
        lines = self.markdown.decode().splitlines(keepends=True)
        crlf = [line.replace("\n", "\r\n") for line in lines]
        only = "Diff in README.md at line 2: only the line endings differ: "
        # One line with other words, and an LF ending where the rest have CR LF.
        k = next(i for i, line in enumerate(lines) if "Collections" in line)
        changed = lines[k].replace("Collections", "Old words")
        cases = [
            ("LF lines in a CR LF README", START + "\r\n" + "".join(lines) + END + "\r\n",
             only + "the README's lines end in LF, the list's in CR LF\n"),
            ("CR LF lines in an LF README", START + "\n" + "".join(crlf) + END + "\n",
             only + "the README's lines end in CR LF, the list's in LF\n"),
            ("mixed lines in a CR LF README",
             START + "\r\n" + "".join(crlf[:-1]) + lines[-1] + END + "\r\n",
             "Diff in README.md at line %d: only the line endings differ: the README's lines "
             "end in LF, the list's in CR LF\n" % (1 + len(lines))),
            ("other words among CR LF and LF lines",
             START + "\r\n" + "".join(crlf[:k]) + changed + "".join(crlf[k + 1:]) + END + "\r\n",
             "Diff in README.md at line 2:\n" +
             "".join(" " + line.rstrip("\n") + "\\r\n" for line in lines[:k]) +
             "-" + changed.rstrip("\n") + "\n+" + lines[k].rstrip("\n") + "\\r\n" +
             "".join(" " + line.rstrip("\n") + "\\r\n" for line in lines[k + 1:])),
        ]
        for name, text, diff in cases:
            with self.subTest(name):
                self.readme(text)
                result = run("--check", "README.md", cwd=self.crate)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout.decode(), diff)

    def test_a_byte_order_mark_before_the_start_marker(self):
        bom = b"\xef\xbb\xbf"
        path = self.readme(bom + (START + "\nold\n" + END + "\n").encode())
        result = run("--write", "README.md", cwd=self.crate)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(path.read_bytes(), bom + (START + "\n").encode() + self.markdown +
                         (END + "\n").encode())
        check = run("--check", "README.md", cwd=self.crate)
        self.assertEqual((check.returncode, check.stdout, check.stderr), (0, b"", b""))

    def test_failing_manifest_or_missing_file(self):
        path = self.readme(START + "\nold\n" + END + "\n")
        (self.crate / "Cargo.toml").write_text("[features]\n## a\n#! b\n")
        result = run("--write", "README.md", cwd=self.crate)
        self.assertTrue(result.stderr.startswith(
            b"error: Cannot mix ## and #! comments between features.\n --> Cargo.toml:3:1\n"),
            result.stderr)
        self.assertEqual(path.read_bytes(), (START + "\nold\n" + END + "\n").encode())
        (self.crate / "Cargo.toml").write_text(MANIFEST)
        missing = run("--check", "NOPE.md", cwd=self.crate)
        self.assertEqual(missing.returncode, 1)
        self.assertTrue(missing.stderr.startswith(b"error: Can't open NOPE.md: Os { code: 2, "))

    def test_write_goes_through_a_link_to_its_target(self):
        # Under Wine the link is made on the Linux side, which Wine follows.
        target = self.readme(START + "\nold\n" + END + "\n", "real.md")
        if os.name == "posix":
            target.chmod(0o640)
        try:
            (self.crate / "README.md").symlink_to("real.md")
        except OSError as error:  # Windows without the privilege to make links
            self.skipTest("cannot create a symbolic link: %s" % error)
        self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
        self.assertTrue((self.crate / "README.md").is_symlink())
        self.assertEqual(os.readlink(self.crate / "README.md"), "real.md")
        self.assertIn(b"* **`std`**", target.read_bytes())
        if not WINDOWS:  # Windows has no file modes
            self.assertEqual(stat.S_IMODE(target.stat().st_mode), 0o640)
        leftovers = [p.name for p in self.crate.iterdir() if "quillmark-" in p.name]
        self.assertEqual(leftovers, [])


class Lint(Workflow):
    def test_findings_with_positions_and_summary(self):
        result = run("--lint", cwd=self.crate)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        text = result.stderr.decode()
        self.assertIn("warning: feature `simd` has no documentation\n  --> Cargo.toml:11:4\n", text)
        self.assertIn("warning: optional dependency `rand` has no documentation\n"
                      "  --> Cargo.toml:17:1\n", text)
        self.assertNotIn("_internal", text)
        self.assertTrue(text.endswith("warning: 2 warnings emitted\n"), text)

    def test_allow_and_stale_allowances(self):
        quiet = run("--lint", "--allow", "simd", "--allow=rand", cwd=self.crate)
        self.assertEqual((quiet.returncode, quiet.stderr), (0, b""))
        stale = run("--lint", "--allow", "simd", "--allow", "rand", "--allow", "std",
                    cwd=self.crate)
        self.assertEqual(stale.returncode, 1)
        self.assertEqual(stale.stderr,
                         b"warning: `--allow std` silences nothing\n\n"
                         b"warning: 1 warning emitted\n")

    def test_names_shown_as_code_and_suggested_as_the_shell_reads_them(self):
        # A quoted key makes a feature of any text; the `--allow` offered for
        # it must give the name back when pasted into a POSIX shell.
        cases = [
            ("it's", "`it's`", "`--allow 'it'\\''s'`"),
            ("two words", "`two words`", "`--allow 'two words'`"),
            ("a`b", "`` a`b ``", "`` --allow 'a`b' ``"),
        ]
        for name, shown, allow in cases:
            with self.subTest(name):
                manifest = ('[features]\n"%s" = []\n' % name).encode()
                result = run("--lint", "-", stdin=manifest)
                self.assertEqual(result.stderr.decode(),
                                 "warning: feature %s has no documentation\n"
                                 " --> <stdin>:2:1\n"
                                 "  |\n"
                                 "  = help: add a `##` line above it, or %s if it is undocumented "
                                 "on purpose\n\n"
                                 "warning: 1 warning emitted\n" % (shown, allow))
                quiet = run("--lint", "--allow", name, "-", stdin=manifest)
                self.assertEqual((quiet.returncode, quiet.stderr), (0, b""))
                # Given twice, a stale name warns once.
                stale = run("--lint", "--allow", name, "--allow", name, "-", stdin=b"[features]\n")
                self.assertEqual(stale.stderr.decode(), "warning: %s silences nothing\n\n"
                                 "warning: 1 warning emitted\n" % allow)

    @unittest.skipIf(WINDOWS, "a Windows command line holds at most 32,767 characters")
    def test_many_allowances_take_linear_time(self):
        # 20,000 features allowed, and as many names that silence nothing: a
        # check of each name against each other one takes minutes here.
        features = ["f%05d" % i for i in range(20000)]
        stale = ["s%05d" % i for i in range(20000)]
        manifest = "[features]\n" + "".join("%s = []\n" % name for name in features)
        args = [arg for name in features + stale for arg in ("--allow", name)]
        try:
            result = subprocess.run([*COMMAND, "--lint", *args, "-"], input=manifest.encode(),
                                    capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("40,000 --allow names took more than 20 s")
        self.assertEqual(result.returncode, 1)
        text = result.stderr.decode()
        self.assertEqual(text.count("silences nothing"), 20000)
        self.assertTrue(text.startswith("warning: `--allow s00000` silences nothing\n"), text[:80])
        self.assertTrue(text.endswith("warning: 20000 warnings emitted\n"), text[-80:])

    def test_older_spellings_of_the_dependency_tables(self):
        # Cargo refuses optional dev-dependencies, and takes optional build ones.
        manifest = ("[dev_dependencies]\nfoo = { version = '1', optional = true }\n"
                    "[build_dependencies]\nbar = { version = '1', optional = true }\n")
        result = run("--lint", "-", stdin=manifest.encode())
        self.assertNotIn(b"`foo`", result.stderr)
        self.assertIn(b"warning: optional dependency `bar` has no documentation\n"
                      b" --> <stdin>:4:1\n", result.stderr)

    def test_paths_as_the_user_opens_them(self):
        orig = self.crate / "sub"
        orig.mkdir()
        (orig / "Cargo.toml").write_text("[package]\nname = 'x'\n")
        (orig / "Cargo.toml.orig").write_text(MANIFEST)
        for args, cwd, shown in [
            (["--lint"], self.crate, "Cargo.toml"),
            (["--lint", self.crate.name], self.crate.parent, self.crate.name + SEP + "Cargo.toml"),
            (["--lint", "Cargo.toml"], self.crate, "Cargo.toml"),
            (["--lint", "sub"], self.crate, "sub" + SEP + "Cargo.toml.orig"),
            (["--lint", "-"], self.crate, "<stdin>"),
        ]:
            with self.subTest(args=args):
                result = run(*args, cwd=cwd, stdin=MANIFEST.encode())
                self.assertIn(("--> " + shown + ":11:4\n").encode(), result.stderr)

    def test_lint_with_check_is_one_call(self):
        self.readme(START + "\n" + self.markdown.decode() + END + "\n")
        result = run("--check", "README.md", "--lint", "--allow", "simd", "--allow", "rand",
                     cwd=self.crate)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.readme(START + "\nold\n" + END + "\n")
        result = run("--check", "README.md", "--lint", cwd=self.crate)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"out of date", result.stderr)
        self.assertIn(b"warnings emitted", result.stderr)


class Json(Workflow):
    def test_document_agrees_with_the_markdown(self):
        result = run("--format", "json", cwd=self.crate)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        document = json.loads(result.stdout)
        self.assertEqual(document["version"], 1)
        self.assertEqual(document["items"], [
            {"kind": "text", "markdown": " ### Platform\n", "line": 6},
            {"kind": "feature", "name": "std", "description": "Use the standard library.",
             "default": True, "line": 8, "enables": ["alloc"]},
            {"kind": "feature", "name": "alloc", "description": "Collections.", "default": True,
             "line": 10, "enables": []},
            {"kind": "dependency", "name": "serde", "description": "Serialize.",
             "default": False, "line": 16},
        ])
        self.assertEqual(document["findings"], [
            {"kind": "feature", "name": "simd", "line": 11, "column": 4,
             "reason": "undocumented"},
            {"kind": "dependency", "name": "rand", "line": 17, "column": 1,
             "reason": "undocumented"},
        ])

    def test_names_and_lists_as_cargo_reads_them(self):
        manifest = ("[features]\n## All\ndefault = ['a', \"dep:b\"]\n## A\n'a' = []\n"
                    "[dependencies]\n## B\n'b' = { package = 'optional-b', optional = true }\n")
        document = json.loads(run("--format", "json", "-", stdin=manifest.encode()).stdout)
        self.assertEqual([(i["name"], i["default"], i.get("enables")) for i in document["items"]],
                         [("default", False, ["a", "dep:b"]), ("a", True, []), ("b", True, None)])

    def test_control_characters_and_failures(self):
        manifest = "[features]\n## tab\there \x01 \"q\" \\ \u2028 end\na = []\n"
        document = json.loads(run("--format=json", "-", stdin=manifest.encode()).stdout)
        self.assertEqual(document["items"][0]["description"], "tab\there \x01 \"q\" \\ \u2028 end")
        # A failure is one document on standard output too, with its place
        # and help; null where it has none.
        for args, stdin, line, column, help in [
            (["-"], b"[features]\n  ## doc\n", 2, 3, True),
            (["-"], b"[package]\n\xff", 2, 1, True),
            (["nowhere.toml"], b"", None, None, False),
        ]:
            failed = run("--format", "json", *args, stdin=stdin, cwd=self.crate)
            self.assertEqual((failed.returncode, failed.stderr), (1, b""))
            document = json.loads(failed.stdout)
            self.assertEqual(list(document), ["version", "error"])
            self.assertEqual(document["version"], 1)
            error = document["error"]
            self.assertEqual(list(error), ["message", "line", "column", "help"])
            self.assertEqual((error["line"], error["column"]), (line, column))
            self.assertEqual(error["help"] is not None, help)
        self.assertTrue(error["message"].startswith("Can't open nowhere.toml: Os { code: 2, "))


class OwnReadme(Workflow):
    """--check and --write without FILE: the README the crate names, as cargo
    picks it."""

    def test_the_readme_cargo_would_pick(self):
        section = START + "\nold\n" + END + "\n"
        cases = [
            # (manifest lines added to [package], files, the README used)
            ("", {"README.md": section, "README.txt": section}, "README.md"),
            ("", {"README.txt": section, "README": section}, "README.txt"),
            ("", {"README": section}, "README"),
            ('readme = "docs/guide.md"\n', {"docs/guide.md": section, "README.md": section},
             "docs/guide.md"),
            ("readme = true\n", {"README.md": section}, "README.md"),
        ]
        for extra, files, used in cases:
            with self.subTest(extra=extra, files=sorted(files)):
                for old in self.crate.iterdir():
                    if old.name != "Cargo.toml":
                        old.unlink() if old.is_file() else __import__("shutil").rmtree(old)
                (self.crate / "Cargo.toml").write_text(
                    MANIFEST.replace('name = "demo"\n', 'name = "demo"\n' + extra))
                for name, text in files.items():
                    (self.crate / name).parent.mkdir(exist_ok=True)
                    self.readme(text, name)
                stale = run("--check", "--lint", "--allow", "simd", "--allow", "_internal",
                            "--allow", "rand", cwd=self.crate)
                self.assertEqual(stale.returncode, 1, stale.stderr)
                self.assertIn(("Diff in %s at line 2:" % used).encode(), stale.stdout)
                self.assertIn(b"run `quillmark --write`", stale.stderr)
                write = run("--write", cwd=self.crate)
                self.assertEqual(write.returncode, 0, write.stderr)
                for name in files:
                    self.assertEqual(b"old" in (self.crate / name).read_bytes(), name != used)
                # From elsewhere, PATH names the crate; the README is beside it.
                self.assertEqual(run(str(self.crate), "--check").returncode, 0)

    def test_no_readme_to_find(self):
        for extra, message in [
            ("readme = false\n", b"error: Cargo.toml says `readme = false`; name the README as "
                                 b"FILE\n"),
            ("", b"error: Cargo.toml names no README, and there is no README.md, README.txt or "
                 b"README beside it; name the README as FILE\n"),
            ("readme.workspace = true\n",
             b"error: Cargo.toml: the package's README is inherited from the workspace "
             b"(`readme.workspace = true`), which only cargo resolves; name it as FILE, or choose "
             b"the package with `cargo quillmark -p`\n"),
        ]:
            with self.subTest(extra=extra):
                (self.crate / "Cargo.toml").write_text(
                    MANIFEST.replace('name = "demo"\n', 'name = "demo"\n' + extra))
                result = run("--check", cwd=self.crate)
                self.assertEqual(result.stderr, message)
                self.assertEqual(result.returncode, 1)


class UsageErrors(Workflow):
    def test_combinations_and_missing_values(self):
        for args in [
            ["--format", "yaml"],
            ["--format"],
            ["--write", "a.md", "--check", "b.md"],
            ["--check", "-"],
            ["--workspace", "--check"],  # a feature of the cargo-built command
            ["-p", "demo", "--lint"],
            ["--manifest-path", "Cargo.toml"],
            ["--allow", "x"],
            ["--lint", "--allow"],
            ["--lint", "--write", "a.md"],
            ["--lint", "--format", "json"],
            ["--format", "json", "--check", "a.md"],
        ]:
            with self.subTest(args=args):
                result = run(*args, cwd=self.crate)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.startswith(b"quillmark: "), result.stderr)

    def test_help_lists_the_options(self):
        text = run("--help").stdout
        for option in [b"--write [FILE]", b"--check [FILE]", b"--lint", b"--allow NAME", b"--format",
                       b"--workspace", b"-p, --package PACKAGE", b"--exclude PACKAGE",
                       b"--manifest-path PATH"]:
            self.assertIn(option, text)


if __name__ == "__main__":
    harness.main()
