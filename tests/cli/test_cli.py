"""Tests of the quillmark command-line tool through the built binary.

Run as: python3 test_cli.py [RUNNER ...] /path/to/quillmark (see harness.py)
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness
from harness import COMMAND, SEP, UNDER_WINE, WINDOWS, comparable, os_error


# The fixture crates, each with the output it gives beside it (see the README there).
CRATES = Path(__file__).resolve().parents[1] / "crates"
# The manifest of the documentation's worked example, and the Markdown it gives.
WORKED_EXAMPLE_DIR = CRATES / "worked-example"
WORKED_EXAMPLE = (WORKED_EXAMPLE_DIR / "Cargo.toml").read_text(encoding="utf-8")
WORKED_EXAMPLE_MARKDOWN = (WORKED_EXAMPLE_DIR / "expected.md").read_bytes()

# Every option, as --help names them.
USAGE = (b"Usage: quillmark [--feature-label LABEL] [--format markdown|json]\n"
         b"                 [--write [FILE] | --check [FILE]] [--lint [--allow NAME]...]\n"
         b"                 [--workspace [--exclude PACKAGE]...] [-p PACKAGE]...\n"
         b"                 [--manifest-path PATH] [PATH]\n"
         b"       quillmark -h | --help | -V | --version\n")
NOT_FOUND = os_error((2, "NotFound", "No such file or directory"),
                     (2, "NotFound", "The system cannot find the file specified."))
INVALID_UTF8 = 'Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }'


def run(*args, stdin=b"", cwd=None):
    return subprocess.run(
        [*COMMAND, *args], input=stdin, capture_output=True, cwd=cwd, timeout=60
    )


def low_memory_limit():
    """Run in the child: 512 MiB of address space at the most."""
    import resource

    limit = 512 * 1024 * 1024
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


class CliCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def crate(self, name, files):
        """A directory holding the given {file name: bytes or str} files."""
        folder = self.tmp / name
        folder.mkdir()
        for file_name, content in files.items():
            data = content.encode() if isinstance(content, str) else content
            (folder / file_name).write_bytes(data)
        return folder

    def assert_success(self, result, stdout):
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.stdout, stdout)
        self.assertEqual(result.returncode, 0)

    def assert_failure(self, result, message):
        self.assertEqual(result.stdout, b"")
        self.assertEqual(comparable(result.stderr),
                         comparable(b"error: " + message.encode() + b"\n"))
        self.assertEqual(result.returncode, 1)

    def assert_file_failure(self, result, message, path):
        """A file that cannot be read: the message, then the file's path."""
        self.assert_failure(result, message + "\n --> " + path)

    def assert_usage_error(self, result, what):
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"quillmark: " + what.encode() + b"\n" + USAGE)
        self.assertEqual(result.returncode, 2)


class Inputs(CliCase):
    """The three ways to name the manifest give the same Markdown."""

    def test_directory_file_and_standard_input(self):
        folder = self.crate("demo", {"Cargo.toml": WORKED_EXAMPLE})
        for args, stdin, cwd in [
            ((str(folder),), b"", None),
            ((str(folder / "Cargo.toml"),), b"", None),
            (("-",), WORKED_EXAMPLE.encode(), None),
            ((), b"", folder),  # the current directory by default
            (("--", str(folder)), b"", None),
        ]:
            with self.subTest(args=args):
                self.assert_success(run(*args, stdin=stdin, cwd=cwd), WORKED_EXAMPLE_MARKDOWN)

    def test_paths_beyond_ascii(self):
        # Windows gives a program its arguments in UTF-16; the command reads
        # them as such, whatever the ANSI code page can spell.
        for name in ["caf\u00e9", "\u65e5\u672c", "emoji \U0001f980"]:
            with self.subTest(name=name):
                folder = self.crate(name, {"Cargo.toml": WORKED_EXAMPLE})
                self.assert_success(run(str(folder)), WORKED_EXAMPLE_MARKDOWN)
                missing = str(folder / "nowhere.toml")
                self.assert_file_failure(run(missing), "Can't open " + missing + ": " + NOT_FOUND,
                                         missing)

    def test_standard_input_redirected_from_a_file(self):
        # A file tells its size, so it is read into one allocation; what it
        # gives must not change.
        path = self.tmp / "manifest.toml"
        path.write_text(WORKED_EXAMPLE + "# padding\n" * 5000)
        with open(path, "rb") as manifest:
            result = subprocess.run([*COMMAND, "-"], stdin=manifest, capture_output=True, timeout=60)
        self.assert_success(result, WORKED_EXAMPLE_MARKDOWN)

    def test_crlf_line_endings_give_the_same_markdown(self):
        text = WORKED_EXAMPLE.replace("\n", "\r\n").encode()
        self.assert_success(run("-", stdin=text), WORKED_EXAMPLE_MARKDOWN)

    def test_feature_label(self):
        manifest = "[features]\n## Doc\nfoo = []\n"
        for args in (["--feature-label", "<b>{feature}</b> ({feature})"],
                     ["--feature-label=<b>{feature}</b> ({feature})"]):
            with self.subTest(args=args):
                self.assert_success(run(*args, "-", stdin=manifest.encode()),
                                    "* <b>foo</b> (foo) \u2014  Doc\n".encode())

    def test_manifest_without_doc_comments(self):
        self.assert_success(run("-", stdin=b"[package]\nname = 'x'\n"),
                            b"*No documented features in Cargo.toml*")

    def test_a_virtual_manifest_is_reported_with_a_hint(self):
        hint = (" is a virtual manifest: it has a `[workspace]` table and no `[package]`, so it "
                "documents no features; use `cargo quillmark --workspace` for its members")
        virtual = "[workspace]\nmembers = [\"a\"]\n\n[workspace.package]\nversion = \"1.0.0\"\n"
        folder = self.crate("root", {"Cargo.toml": virtual})
        self.assert_failure(run(cwd=folder), "Cargo.toml" + hint)
        self.assert_failure(run("-", stdin=virtual.encode()), "<stdin>" + hint)
        # A root package is no virtual manifest, nor is a manifest of neither.
        for manifest in ["[package.metadata.x]\n" + virtual, "[features]\n"]:
            with self.subTest(manifest=manifest):
                self.assertEqual(run("-", stdin=manifest.encode()).returncode, 0)


class ManifestChoice(CliCase):
    """A directory is read as the macro reads it; a file is read as it stands."""

    UNDOCUMENTED = "[features]\nfoo = []\n"
    DOCUMENTED = "[features]\n## From the original\nfoo = []\n"

    def test_orig_is_used_when_cargo_toml_has_no_doc_comments(self):
        folder = self.crate("c", {"Cargo.toml": self.UNDOCUMENTED, "Cargo.toml.orig": self.DOCUMENTED})
        self.assert_success(run(str(folder)), "* **`foo`** \u2014  From the original\n".encode())

    def test_a_file_path_has_no_fallback(self):
        folder = self.crate("c", {"Cargo.toml": self.UNDOCUMENTED, "Cargo.toml.orig": self.DOCUMENTED})
        self.assert_success(run(str(folder / "Cargo.toml")), b"*No documented features in Cargo.toml*")

    def test_orig_is_ignored_when_cargo_toml_has_doc_comments(self):
        folder = self.crate("c", {"Cargo.toml": "[features]\n## Own\nbar = []\n",
                                  "Cargo.toml.orig": self.DOCUMENTED})
        self.assert_success(run(str(folder)), "* **`bar`** \u2014  Own\n".encode())

    def test_unusable_orig_falls_back_to_cargo_toml(self):
        for orig in (b"\xff", b"[features]\n# plain\nfoo = []\n"):
            with self.subTest(orig=orig):
                folder = self.crate("c" + str(len(orig)), {"Cargo.toml": self.UNDOCUMENTED,
                                                           "Cargo.toml.orig": orig})
                self.assert_success(run(str(folder)), b"*No documented features in Cargo.toml*")


@unittest.skipIf(WINDOWS, "named pipes and devices are POSIX files")
class FileKinds(CliCase):
    """A manifest in a folder is read only when it is a regular file; a path
    named on the command line may be a pipe too. Nothing here may wait: each
    named pipe has no writer, and opening or reading it would wait for one."""

    UNDOCUMENTED = ManifestChoice.UNDOCUMENTED

    @staticmethod
    def fifo(path):
        os.mkfifo(path)

    @staticmethod
    def zero(path):
        path.symlink_to("/dev/zero")

    def test_a_folders_manifest_that_is_no_regular_file(self):
        for name, make, kind in [("pipe", self.fifo, "a named pipe"),
                                 ("zero", self.zero, "a character device")]:
            with self.subTest(name):
                folder = self.crate(name, {})
                make(folder / "Cargo.toml")
                self.assert_file_failure(run(str(folder)),
                                         "Can't open Cargo.toml: it is %s, not a regular file" % kind,
                                         str(folder) + SEP + "Cargo.toml")

    def test_an_orig_that_is_no_regular_file_is_ignored(self):
        for name, make in [("pipe", self.fifo), ("zero", self.zero)]:
            with self.subTest(name):
                folder = self.crate(name, {"Cargo.toml": self.UNDOCUMENTED})
                make(folder / "Cargo.toml.orig")
                self.assert_success(run(str(folder)), b"*No documented features in Cargo.toml*")

    def test_a_pipe_named_as_the_path_is_read(self):
        manifest = "[features]\n## Through a pipe\nfoo = []\n".encode()
        markdown = "* **`foo`** \u2014  Through a pipe\n".encode()
        # As a shell's <(…) hands it over: /dev/fd/N, an anonymous pipe.
        read_end, write_end = os.pipe()
        with os.fdopen(write_end, "wb") as writer:
            writer.write(manifest)
        with os.fdopen(read_end, "rb"):
            result = subprocess.run([*COMMAND, "/dev/fd/%d" % read_end], capture_output=True,
                                    pass_fds=(read_end,), timeout=60)
        self.assert_success(result, markdown)
        # A named pipe, whose writer comes after the command opens it.
        path = self.tmp / "pipe.toml"
        os.mkfifo(path)
        process = subprocess.Popen([*COMMAND, str(path)], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        with open(path, "wb") as writer:
            writer.write(manifest)
        stdout, stderr = process.communicate(timeout=60)
        self.assert_success(subprocess.CompletedProcess([], process.returncode, stdout, stderr),
                            markdown)

    def test_a_pipe_named_as_the_path_is_read_once(self):
        # --check without FILE finds the README beside the manifest and
        # checks it against the same reading of the pipe: a second open would
        # wait for a writer that never comes back.
        manifest = "[features]\n## Through a pipe\nfoo = []\n".encode()
        readme = self.tmp / "README.md"
        readme.write_bytes(b"<!-- quillmark start -->\n* **`foo`** \xe2\x80\x94  Through a pipe\n"
                           b"<!-- quillmark end -->\n")
        path = self.tmp / "pipe.toml"
        os.mkfifo(path)
        process = subprocess.Popen([*COMMAND, str(path), "--check"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        with open(path, "wb") as writer:
            writer.write(manifest)
        try:
            stdout, stderr = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail("the command opened the pipe a second time and waited")
        self.assertEqual((process.returncode, stdout, stderr), (0, b"", b""))

    def test_a_device_named_as_the_path_is_refused(self):
        self.assert_file_failure(run("/dev/zero"),
                                 "Can't open /dev/zero: it is a character device, not a regular file",
                                 "/dev/zero")


UTF8_HELP = "the file must be UTF-8, as cargo reads it; save it in that encoding"


class FileFailures(CliCase):
    def test_missing_cargo_toml(self):
        folder = self.crate("empty", {})
        self.assert_file_failure(run(str(folder)), "Can't open Cargo.toml: " + NOT_FOUND,
                                 str(folder) + SEP + "Cargo.toml")

    def test_missing_file(self):
        path = str(self.tmp / "nowhere.toml")
        self.assert_file_failure(run(path), "Can't open " + path + ": " + NOT_FOUND, path)

    def test_cargo_toml_that_is_a_directory(self):
        folder = self.crate("dir", {})
        (folder / "Cargo.toml").mkdir()
        self.assert_file_failure(
            run(str(folder)),
            "Can't open Cargo.toml: " + os_error((21, "IsADirectory", "Is a directory"),
                                                 (5, "PermissionDenied", "Access is denied.")),
            str(folder) + SEP + "Cargo.toml")

    @unittest.skipIf(hasattr(os, "geteuid") and os.geteuid() == 0, "root reads any file")
    def test_unreadable_cargo_toml(self):
        folder = self.crate("locked", {"Cargo.toml": self.__class__.__name__})
        (folder / "Cargo.toml").chmod(0)
        self.assert_file_failure(
            run(str(folder)),
            "Can't open Cargo.toml: " + os_error((13, "PermissionDenied", "Permission denied"),
                                                 (5, "PermissionDenied", "Access is denied.")),
            str(folder) + SEP + "Cargo.toml")

    def test_invalid_utf8(self):
        cases = {
            "stray continuation byte": b"\x80",
            "overlong slash": b"\xc0\xaf",
            "overlong three bytes": b"\xe0\x80\xaf",
            "surrogate": b"\xed\xa0\x80",
            "above U+10FFFF": b"\xf4\x90\x80\x80",
            "truncated at the end": b"\xe2\x82",
            "truncated before ASCII": b"\xe2\x82a",
            "invalid lead byte": b"\xff",
        }
        for name, bad in cases.items():
            with self.subTest(name):
                data = b"[features]\n## Doc " + bad + b"\nfoo = []\n"
                folder = self.crate(name.replace(" ", "-"), {"Cargo.toml": data})
                # The place of the first bad byte: line 2, after "## Doc ".
                place = ":2:8\n  = help: " + UTF8_HELP
                self.assert_file_failure(run(str(folder)), "Can't open Cargo.toml: " + INVALID_UTF8,
                                         str(folder) + SEP + "Cargo.toml" + place)
                self.assert_file_failure(run("-", stdin=data),
                                         "Can't read standard input: " + INVALID_UTF8,
                                         "<stdin>" + place)

    def test_largest_valid_sequences_are_accepted(self):
        text = "[features]\n## \u007f \u07ff \uffff \U0010ffff\nfoo = []\n"
        self.assert_success(run("-", stdin=text.encode()),
                            "* **`foo`** \u2014  \u007f \u07ff \uffff \U0010ffff\n".encode())


class FixtureCrates(CliCase):
    """Each crate in tests/crates gives the Markdown of its expected.md, or
    fails with the message of its expected.err. Given the crate's folder, the
    command chooses between Cargo.toml and Cargo.toml.orig as the macro does;
    on standard input it reads the text it is given, so a crate with a
    Cargo.toml.orig is read only as a folder."""

    def expected(self, crate):
        """The bytes of the crate's expected.md, or None and the failure its
        expected.err holds (less a final line feed)."""
        self.assertTrue((crate / "Cargo.toml").is_file(), "a fixture crate needs a Cargo.toml")
        markdown, message = crate / "expected.md", crate / "expected.err"
        self.assertNotEqual(markdown.exists(), message.exists(),
                            "a fixture crate needs exactly one of expected.md and expected.err")
        if markdown.exists():
            return markdown.read_bytes(), None
        text = message.read_bytes().decode("utf-8")
        return None, text[:-1] if text.endswith("\n") else text

    def test_each_crate_gives_its_expected_output(self):
        crates = sorted(path for path in CRATES.iterdir() if path.is_dir())
        self.assertTrue(crates, CRATES)
        for crate in crates:
            inputs = [("folder", (str(crate),), None)]
            if not (crate / "Cargo.toml.orig").exists():
                inputs.append(("standard input", ("-",), crate / "Cargo.toml"))
            for how, args, stdin in inputs:
                with self.subTest(crate.name, input=how):
                    markdown, failure = self.expected(crate)
                    result = run(*args, stdin=stdin.read_bytes() if stdin else b"")
                    if markdown is not None:
                        self.assert_success(result, markdown)
                    else:
                        # The manifest as this run names it.
                        shown = "<stdin>" if stdin else str(crate) + SEP + "Cargo.toml"
                        self.assert_failure(result, failure.replace(" Cargo.toml:", " %s:" % shown))


class Edges(CliCase):
    def test_a_message_with_a_nul_is_shown_whole(self):
        result = run("-", stdin=b"[package]\na\x00b = ]\n")
        self.assertEqual(result.stderr.split(b"\n")[0],
                         "error: Parse error while parsing value a\u2400b: unbalanced source"
                         .encode())
        self.assertEqual(result.returncode, 1)

    @unittest.skipIf(os.environ.get("QUILLMARK_SANITIZED") == "1",
                     "AddressSanitizer aborts on an oversized allocation before any handler")
    @unittest.skipIf(os.name != "posix", "needs /dev/zero and resource limits")
    @unittest.skipIf(UNDER_WINE, "a low memory limit kills Wine itself")
    def test_running_out_of_memory_is_an_error_not_an_abort(self):
        # Standard input is read whatever it is: here an endless device.
        with open("/dev/zero", "rb") as endless:
            result = subprocess.run([*COMMAND, "-"], stdin=endless, capture_output=True,
                                    timeout=120, preexec_fn=low_memory_limit)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue(result.stderr.startswith(b"error: "), result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_a_manifest_too_large_is_refused_unread(self):
        # Sparse: 4 GiB that takes no room on the disk, and would take 4 GiB of
        # memory to read.
        crate = self.tmp / "huge"
        crate.mkdir()
        with open(crate / "Cargo.toml", "wb") as manifest:
            manifest.truncate(4 * 1024 ** 3)
        # A low memory limit shows it unread (where it spares Wine and the
        # sanitizers' shadow memory).
        limit = None
        if not WINDOWS and os.environ.get("QUILLMARK_SANITIZED") != "1":
            limit = low_memory_limit
        for path in (crate, crate / "Cargo.toml"):
            with self.subTest(path=path.name):
                result = subprocess.run([*COMMAND, str(path)], capture_output=True, timeout=60,
                                        preexec_fn=limit)
                # A folder's manifest is named as the command joins it; a file
                # as it was given.
                shown = str(crate) + SEP + "Cargo.toml" if path == crate else str(path)
                self.assert_file_failure(result, "Manifest too large: it must be smaller than 4 GiB",
                                         shown)

class CommandLine(CliCase):
    def test_usage_errors(self):
        for args, what in [
            (["--frobnicate"], "unknown option '--frobnicate'"),
            (["-x"], "unknown option '-x'"),
            (["--feature-label", "plain"], "the value of '--feature-label' must contain \"{feature}\""),
            (["--feature-label"], "option '--feature-label' needs a value"),
            (["a", "b"], "unexpected second PATH 'b'"),
        ]:
            with self.subTest(args=args):
                self.assert_usage_error(run(*args), what)

    def test_help_and_version(self):
        help_text = run("--help")
        self.assertEqual(help_text.returncode, 0)
        self.assertTrue(help_text.stdout.startswith(USAGE))
        self.assertEqual(help_text.stderr, b"")
        version = run("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^quillmark \d+\.\d+\.\d+\n$")

    def test_help_wins_over_a_broken_manifest(self):
        self.assertEqual(run("--help", "/nonexistent").returncode, 0)

    def test_the_readme_shows_the_usage_of_the_help(self):
        readme = (Path(__file__).resolve().parents[2] / "README.md").read_text(encoding="utf-8")
        section = readme[readme.index("\n## The command-line tool\n"):]
        block = section[section.index("```text\n") + len("```text\n"):]
        block = block[:block.index("```\n")]
        usage = run("--help").stdout.decode().split("\n\n", 1)[0].split("\n")
        self.assertTrue(usage[0].startswith("Usage: "), usage)
        for line in usage[1:]:
            self.assertTrue(line.startswith(" " * len("Usage: ")), usage)
        self.assertEqual(block, "".join(line[len("Usage: "):] + "\n" for line in usage))


class MarkdownGivenAsManifest(CliCase):
    """A Markdown file given as PATH is read as a manifest like any file, with
    a hint on standard error that --check or --write was likely meant."""

    def test_the_hint_follows_the_run_as_it_is(self):
        for name, text, quoted in [
            ("README.md", "# Title\n\nSome text.\n", "README.md"),
            ("my notes.md", "# Notes\n\n## Features\n\n[dependencies]\n", "'my notes.md'"),
            ("NOTES.MD", "[features]\n## A feature.\na = []\n", "NOTES.MD"),
        ]:
            with self.subTest(name):
                (self.tmp / name).write_text(text, encoding="utf-8")
                as_input = run("-", stdin=text.encode())
                result = run(name, cwd=self.tmp)
                self.assertEqual(result.stdout, as_input.stdout)
                self.assertEqual(result.returncode, as_input.returncode)
                hint = ("help: %s is taken as the manifest; did you mean `--check %s` or `--write %s`?\n"
                        % (quoted, quoted, quoted))
                # Standard input is named `<stdin>` where a failure shows its place.
                stderr = as_input.stderr.replace(b" <stdin>:", (" %s:" % name).encode())
                self.assertEqual(result.stderr, stderr + hint.encode())

    def test_a_crate_folder_named_like_markdown_gets_no_hint(self):
        folder = self.crate("docs.md", {"Cargo.toml": WORKED_EXAMPLE})
        self.assert_success(run(str(folder)), WORKED_EXAMPLE_MARKDOWN)


if __name__ == "__main__":
    harness.main()
