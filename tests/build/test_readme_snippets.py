"""A crate made from what README.md shows and nothing else: the Cargo.toml
and lib.rs lines of the recipe that keeps quillmark to documentation builds,
the README markers, the `--write` command and the CI check line, each taken
from the code under its heading. A README edit that breaks one of them, or
moves it from under its heading, fails here.

Run as: python3 test_readme_snippets.py (QUILLMARK_ROOT and CARGO as for
test_user_builds.py, whose set-up this shares).
"""

import os
import re
import shlex
import shutil
import subprocess
import tomllib
import unittest

import test_user_builds as builds

README = builds.REPOSITORY / "README.md"
RECIPE = "### Compiling C++ only where the docs are built"
WORKFLOW = "### The workflow of a crate author"

# What a crate needs besides the snippets: a package, and features of its own.
PACKAGE = """\
[package]
name = "snippets"
version = "0.1.0"
edition = "2021"
"""
OWN_FEATURES = """\
default = ["fast"]
## Runs fast.
fast = []
"""
# The crate sits inside this repository's target folder: a workspace of its
# own, not a stray member of this one.
WORKSPACE = "\n[workspace]\n"


class Section:
    """The fenced code blocks and the other lines under one heading of the
    README, down to the next heading of its level or above."""

    def __init__(self, heading):
        self.heading = heading
        lines = README.read_text().splitlines()
        if heading not in lines:
            raise AssertionError("README.md has no heading %r" % heading)
        level = len(heading) - len(heading.lstrip("#"))
        self.blocks, self.text, fence = [], [], None
        for line in lines[lines.index(heading) + 1:]:
            stripped = line.lstrip(" ")
            if fence is None:
                opening = re.match(r"(`{3,}|~{3,})\s*(\S*)", stripped)
                heading_line = re.match(r"(#{1,6}) ", line)
                if opening:
                    # A block in a list item is indented: its lines lose the
                    # fence's indentation.
                    fence = (opening.group(1), len(line) - len(stripped), opening.group(2), [])
                elif heading_line and len(heading_line.group(1)) <= level:
                    break
                else:
                    self.text.append(line)
            elif re.fullmatch(re.escape(fence[0][0]) + "{%d,}" % len(fence[0]), stripped.rstrip()):
                self.blocks.append((fence[2], "".join(l + "\n" for l in fence[3])))
                fence = None
            else:
                fence[3].append(line[min(fence[1], len(line) - len(line.lstrip(" "))):])

    def block(self, info, holding):
        """The first ```INFO block whose text holds HOLDING."""
        for block_info, body in self.blocks:
            if block_info == info and holding in body:
                return body
        raise AssertionError(
            "README.md: under %r, no ```%s block holds %r" % (self.heading, info, holding))

    def line(self, pattern, source=None):
        """The first match of PATTERN in SOURCE (default: the text outside the
        code blocks)."""
        found = re.search(pattern, "\n".join(self.text) if source is None else source, re.M)
        if found is None:
            raise AssertionError("README.md: under %r, nothing matches %r" % (self.heading, pattern))
        return found.group(1)


def cargo_command(line):
    """A README command line as arguments for the cargo under test."""
    words = shlex.split(line)
    assert words[0] == "cargo", line
    return [builds.CARGO] + words[1:]


class ReadmeSnippets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        recipe, workflow = Section(RECIPE), Section(WORKFLOW)
        manifest = recipe.block("toml", "[features]")
        lib = recipe.block("rust", "quillmark::quillmark!()")
        markers = workflow.block("markdown", "<!-- quillmark start -->")
        ci = workflow.block("yaml", "--check")
        cls.write = cargo_command(workflow.line(r"`(cargo quillmark --write [^`]*)`"))
        cls.check = cargo_command(workflow.line(r"^- run: (cargo quillmark --check .*)$", ci))
        install = shlex.split(workflow.line(r"^- run: (cargo install quillmark .*)$", ci))
        cls.command_features = install[install.index("--features") + 1].split(",")
        cls.docs_rs_features = tomllib.loads(manifest)["package"]["metadata"]["docs"]["rs"]["features"]

        # The dependency line is rewritten, and only that: a path is added
        # beside the README's version, so cargo builds this repository's
        # quillmark and still checks that the README's version requirement
        # accepts it.
        dependency = re.compile(r"^(quillmark = \{)(.*\}\s*)$", re.M)
        if len(dependency.findall(manifest)) != 1:
            raise AssertionError("README.md: under %r, no one `quillmark = { … }` line" % RECIPE)
        path = ' path = "%s",' % builds.QUILLMARK.as_posix()
        manifest = dependency.sub(lambda m: m.group(1) + path + m.group(2), manifest)
        manifest = manifest.replace("[features]\n", "[features]\n" + OWN_FEATURES, 1)

        cls.crate = builds.WORK / "readme-snippets"
        shutil.rmtree(cls.crate, ignore_errors=True)
        (cls.crate / "src").mkdir(parents=True)
        (cls.crate / "Cargo.toml").write_text(PACKAGE + "\n" + manifest + WORKSPACE)
        (cls.crate / "src" / "lib.rs").write_text(lib)
        (cls.crate / "README.md").write_text("# snippets\n\n" + markers)

    def run_cargo(self, args, **variables):
        env = {k: v for k, v in os.environ.items() if not builds.COMPILER_VARIABLES.match(k)}
        env["CARGO_TARGET_DIR"] = str(self.crate / "target")
        env.pop("RUSTFLAGS", None)
        env.update(variables)
        return subprocess.run(args, cwd=self.crate, env=env, capture_output=True, text=True, timeout=600)

    def assert_ok(self, result):
        self.assertEqual(result.returncode, 0, result.stdout[-2000:] + result.stderr[-4000:])
        return result

    def test_quillmark_comes_with_the_docs_feature_only(self):
        built = self.assert_ok(self.run_cargo([builds.CARGO, "build", "-v"]))
        self.assertNotRegex(built.stderr, r"(Compiling|Fresh) quillmark v")
        # As docs.rs builds it, with the features that the manifest names.
        self.assert_ok(self.run_cargo(
            [builds.CARGO, "doc", "--no-deps", "--features", ",".join(self.docs_rs_features)]))
        page = self.crate / "target" / "doc" / "snippets" / "index.html"
        for item in [
            "<li><strong><code>fast</code></strong> <em>(enabled by default)</em> —  Runs fast.",
            "<li><strong><code>docs</code></strong> —  ",
        ]:
            self.assertTrue(item in page.read_text(), "%s lacks %r" % (page, item))

    def test_the_ci_line_passes_after_the_write_command_until_a_comment_changes(self):
        path = builds.command_path(self, self.command_features)
        self.assert_ok(self.run_cargo(self.write, PATH=path))
        self.assertIn("* **`fast`** *(enabled by default)* —  Runs fast.\n",
                      (self.crate / "README.md").read_text())
        passed = self.assert_ok(self.run_cargo(self.check, PATH=path))
        self.assertEqual(passed.stdout + passed.stderr, "")

        manifest = self.crate / "Cargo.toml"
        text = manifest.read_text()
        self.addCleanup(manifest.write_text, text)
        manifest.write_text(text.replace("## Runs fast.", "## Runs faster."))
        failed = self.run_cargo(self.check, PATH=path)
        self.assertEqual(failed.returncode, 1, failed.stderr)
        self.assertIn("+* **`fast`** *(enabled by default)* —  Runs faster.", failed.stdout)
        self.assertIn("the feature list is out of date", failed.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
