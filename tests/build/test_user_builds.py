"""The macro's build as crate authors set it up: a small crate that uses the
macro, built by cargo with the compilers and flags users have, and rebuilt
after the edits they make; and the crate of tests/crates/docs-feature, which
needs quillmark, and a C++ compiler, only for its documentation.

Run as: python3 test_user_builds.py
  QUILLMARK_ROOT  the quillmark package to build against (default: this
                  repository)
  CARGO           the cargo to run (default: cargo on the PATH)

The crates are written under the repository's target/ folder, where cargo
finds the registry set-up of scripts/offline-registry.sh; each build of a
case starts from an empty target folder of its own.
"""

import json
import os
import re
import shutil
import stat
import subprocess
import textwrap
import unittest
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parents[2]
QUILLMARK = Path(os.environ.get("QUILLMARK_ROOT", REPOSITORY)).resolve()
CARGO = os.environ.get("CARGO", "cargo")
WORK = REPOSITORY / "target" / "user-builds"

MANIFEST = """\
[package]
name = "user"
version = "0.1.0"
edition = "2021"

[workspace]

[features]
default = ["fast"]
## Runs fast.
fast = []
## Speaks JSON.
json = []

[dependencies]
quillmark = {{ path = "{quillmark}" }}
"""

LIB = """\
#![doc = quillmark::quillmark!()]
{extra}
pub const FEATURES: &str = quillmark::quillmark!();
"""

MAIN = """\
fn main() {
    print!("{}", user::FEATURES);
}
"""

EXPECTED = (
    "* **`fast`** *(enabled by default)* —  Runs fast.\n"
    "* **`json`** —  Speaks JSON.\n"
)

# The environment variables a case sets itself start from none of them.
COMPILER_VARIABLES = re.compile(r"^(HOST_|TARGET_)?(CXX|CXXFLAGS|CXXSTDLIB|CRATE_CC_NO_DEFAULTS)(_.*)?$")


def command_path(test, features=("cli",)):
    """A PATH on which `cargo quillmark` runs the command as cargo builds it
    with FEATURES, ahead of any installed one."""
    built = subprocess.run(
        [CARGO, "build", "--features", ",".join(features), "--bin", "cargo-quillmark",
         "--manifest-path", str(QUILLMARK / "Cargo.toml"), "--message-format", "json"],
        env=dict(os.environ, CARGO_TARGET_DIR=str(WORK / "cargo-quillmark")),
        capture_output=True, text=True, timeout=600,
    )
    test.assertEqual(built.returncode, 0, built.stderr[-4000:])
    executables = [json.loads(line).get("executable") for line in built.stdout.splitlines()]
    executable = [e for e in executables if e][-1]
    return str(Path(executable).parent) + os.pathsep + os.environ["PATH"]


def shell_script(path, body):
    path.write_text("#!/bin/sh\n" + textwrap.dedent(body))
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


class UserBuilds(unittest.TestCase):
    def setUp(self):
        self.crate = WORK / self.id().rsplit(".", 1)[-1]
        shutil.rmtree(self.crate, ignore_errors=True)
        (self.crate / "src").mkdir(parents=True)
        (self.crate / "Cargo.toml").write_text(MANIFEST.format(quillmark=QUILLMARK.as_posix()))
        self.write_lib()
        (self.crate / "src" / "main.rs").write_text(MAIN)

    def write_lib(self, extra=""):
        (self.crate / "src" / "lib.rs").write_text(LIB.format(extra=extra))

    def cargo(self, *args, **variables):
        env = {k: v for k, v in os.environ.items() if not COMPILER_VARIABLES.match(k)}
        env["CARGO_TARGET_DIR"] = str(self.crate / "target")
        env.pop("RUSTFLAGS", None)
        env.update(variables)
        return subprocess.run(
            [CARGO, *args], cwd=self.crate, env=env, capture_output=True, text=True, timeout=600
        )

    def assert_ok(self, result):
        self.assertEqual(result.returncode, 0, result.stderr[-4000:])
        return result

    def assert_runs(self, **variables):
        """The crate builds, and the program prints the feature list."""
        result = self.assert_ok(self.cargo("run", "-q", **variables))
        self.assertEqual(result.stdout, EXPECTED)

    def assert_fails_in_build_script(self, result, *needles):
        tail = result.stderr[-4000:]
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("failed to run custom build command for `quillmark", result.stderr, tail)
        for needle in needles:
            self.assertIn(needle, result.stderr, tail)
        self.assertNotIn("can't find crate", result.stderr)

    def quillmark_reran(self, result):
        """Whether cargo ran quillmark's build script in this verbose build."""
        return re.search(r"Running `[^`]*quillmark-[0-9a-f]+[/\\]build-script-build", result.stderr) is not None

    # --- compilers and flags -------------------------------------------------

    def test_global_lto_flags(self):
        # A user's global LTO flags would make the C++ library bitcode, which
        # the proc-macro's linker leaves unresolved.
        self.assert_runs(CXX="g++", CXXFLAGS="-O3 -flto")

    def test_bitcode_library_stops_the_build_script(self):
        # A compiler that makes bitcode whatever the flags say (GCC's slim LTO
        # objects, LLVM bitcode): the build script says what to change, rather
        # than rustc failing to find the crate later.
        for compiler in ["g++", "clang++"]:
            with self.subTest(compiler):
                shutil.rmtree(self.crate / "target", ignore_errors=True)
                wrapper = shell_script(self.crate / ("lto-" + compiler), 'exec %s "$@" -flto\n' % compiler)
                result = self.cargo("build", CXX=str(wrapper))
                self.assert_fails_in_build_script(result, "link-time-optimisation bitcode", "-flto")

    def test_clang_with_libcxx(self):
        for name, variables in [
            ("runtime given", {"CXXSTDLIB": "c++"}),
            ("runtime from the flags", {}),
        ]:
            with self.subTest(name):
                shutil.rmtree(self.crate / "target", ignore_errors=True)
                self.assert_runs(CXX="clang++", CXXFLAGS="-stdlib=libc++", **variables)
        readme = (QUILLMARK / "README.md").read_text()
        self.assertIn("CXXSTDLIB=c++", readme)

    def test_compiler_without_cxx17(self):
        # An old g++ that does not know the option, as g++ 4.8 answers.
        compiler = shell_script(
            self.crate / "old-g++",
            """\
            for arg in "$@"; do
              if [ "$arg" = "-std=c++17" ]; then
                echo "g++: error: unrecognized command line option '-std=c++17'" >&2
                exit 1
              fi
            done
            exec g++ -std=c++11 "$@"
            """,
        )
        result = self.cargo("build", CXX=str(compiler))
        self.assert_fails_in_build_script(result, "`%s`" % compiler, "needs a C++17 compiler")

    # --- rebuilds ------------------------------------------------------------

    def test_compiler_switch_rebuilds_the_library(self):
        self.assert_ok(self.cargo("build", CXX="g++"))
        switched = self.assert_ok(self.cargo("build", "-v", CXX="clang++"))
        self.assertTrue(self.quillmark_reran(switched), switched.stderr[-4000:])
        flags = self.assert_ok(self.cargo("build", "-v", CXX="clang++", CXXFLAGS="-O1"))
        self.assertTrue(self.quillmark_reran(flags), flags.stderr[-4000:])
        same = self.assert_ok(self.cargo("build", "-v", CXX="clang++", CXXFLAGS="-O1"))
        self.assertFalse(self.quillmark_reran(same), same.stderr)

    def test_lib_rs_edit_leaves_quillmark_alone(self):
        self.assert_ok(self.cargo("build"))
        self.write_lib(extra="// edited")
        result = self.assert_ok(self.cargo("build", "-v"))
        self.assertIn("Compiling user", result.stderr)
        self.assertFalse(self.quillmark_reran(result), result.stderr)
        self.assertRegex(result.stderr, r"Fresh quillmark v")

    def test_cargo_doc_follows_a_comment_edit(self):
        page = self.crate / "target" / "doc" / "user" / "index.html"
        self.assert_ok(self.cargo("doc", "--no-deps"))
        self.assertIn("Runs fast.", page.read_text())
        manifest = self.crate / "Cargo.toml"
        manifest.write_text(manifest.read_text().replace("## Runs fast.", "## Runs faster."))
        self.assert_ok(self.cargo("doc", "--no-deps"))
        self.assertIn("Runs faster.", page.read_text())

    def test_include_bytes_makes_cargo_build_follow_a_comment_edit(self):
        # What the README tells crates that use the expansion in code.
        self.write_lib(extra='const _: &[u8] = include_bytes!("../Cargo.toml");')
        self.assert_runs()
        manifest = self.crate / "Cargo.toml"
        manifest.write_text(manifest.read_text().replace("## Speaks JSON.", "## Speaks YAML."))
        result = self.assert_ok(self.cargo("run", "-q"))
        self.assertEqual(result.stdout, EXPECTED.replace("JSON.", "YAML."))


class DocsOnlyRecipe(unittest.TestCase):
    """The crate of tests/crates/docs-feature, which has quillmark as an
    optional dependency that only documentation builds turn on, built from a
    copy under WORK whose quillmark is this one."""

    FIXTURE = REPOSITORY / "tests" / "crates" / "docs-feature"

    @classmethod
    def setUpClass(cls):
        cls.crate = WORK / "docs-feature"
        shutil.rmtree(cls.crate, ignore_errors=True)
        shutil.copytree(cls.FIXTURE, cls.crate)
        manifest = cls.crate / "Cargo.toml"
        recipe = 'quillmark = { version = "0.1", optional = true }'
        text = manifest.read_text()
        assert recipe in text, "the fixture lacks the recipe's dependency line"
        local = 'quillmark = { version = "0.1", path = "%s", optional = true }' % QUILLMARK.as_posix()
        # The copy is a workspace of its own, not a stray member of this one.
        manifest.write_text(text.replace(recipe, local) + "\n[workspace]\n")

    def cargo(self, *args, target="target", **variables):
        env = {k: v for k, v in os.environ.items() if not COMPILER_VARIABLES.match(k)}
        env["CARGO_TARGET_DIR"] = str(self.crate / target)
        env.pop("RUSTFLAGS", None)
        env.update(variables)
        result = subprocess.run(
            [CARGO, *args], cwd=self.crate, env=env, capture_output=True, text=True, timeout=600
        )
        self.assertEqual(result.returncode, 0, result.stderr[-4000:])
        return result

    def test_the_readme_gives_the_recipe_that_this_crate_uses(self):
        readme = (REPOSITORY / "README.md").read_text()
        manifest = (self.FIXTURE / "Cargo.toml").read_text()
        lib = (self.FIXTURE / "src" / "lib.rs").read_text()
        for text, source in [
            ('[package.metadata.docs.rs]\nfeatures = ["docs"]\n', manifest),
            ('docs = ["dep:quillmark"]\n', manifest),
            ('[dependencies]\nquillmark = { version = "0.1", optional = true }\n', manifest),
            ('#![cfg_attr(feature = "docs", doc = quillmark::quillmark!())]\n', lib),
        ]:
            with self.subTest(text):
                self.assertIn(text, readme)
                self.assertIn(text, source)
        # The first snippets, before any subsection, carry the line that
        # makes cargo build follow the manifest (see UserBuilds).
        first_snippets = readme.split("## Using the macro", 1)[1].split("\n### ", 1)[0]
        self.assertIn('const _: &[u8] = include_bytes!("../Cargo.toml");', first_snippets)

    def test_a_build_without_the_feature_compiles_no_cxx(self):
        # A PATH with cargo, rustc and a `cc` for linking that refuses C++
        # sources, and a CXX that does not exist: quillmark's build script
        # would fail at once, were it run.
        tools = self.crate.parent / "docs-feature-tools"
        shutil.rmtree(tools, ignore_errors=True)
        tools.mkdir()
        for tool in [CARGO, os.environ.get("RUSTC", "rustc")]:
            found = shutil.which(tool)
            self.assertIsNotNone(found, tool)
            (tools / Path(tool).name).symlink_to(found)
        shell_script(
            tools / "cc",
            """\
            for arg in "$@"; do
              case "$arg" in
                *.cpp | *.cc | *.cxx) echo "cc: refusing C++ source $arg" >&2; exit 1 ;;
              esac
            done
            exec %s "$@"
            """ % shutil.which("cc"),
        )
        for compiler in ["c++", "g++", "clang++"]:
            self.assertIsNone(shutil.which(compiler, path=str(tools)), compiler)
        result = self.cargo("build", "-v", target="target-without-docs",
                            PATH=str(tools), CXX=str(tools / "no-such-c++"))
        self.assertNotRegex(result.stderr, r"(Compiling|Running|Fresh) .*quillmark", result.stderr)
        self.assertRegex(result.stderr, r"Compiling docs-feature v")
        built = self.crate / "target-without-docs" / "debug" / "build"
        self.assertEqual(list(built.glob("quillmark-*")), [])

    def test_the_docs_feature_puts_the_list_in_the_rendered_page(self):
        self.cargo("doc", "--no-deps", "--features", "docs")
        page = (self.crate / "target" / "doc" / "docs_feature" / "index.html").read_text()
        for needle in [
            "<li><strong><code>dates</code></strong> <em>(enabled by default)</em> —  Parses dates",
            "<li><strong><code>docs</code></strong> —  Puts this list of features",
        ]:
            self.assertIn(needle, page)

    def test_the_command_finds_the_readme_current_and_every_feature_documented(self):
        path = command_path(self)
        result = self.cargo("quillmark", "--check", "README.md", "--lint", PATH=path)
        self.assertEqual(result.stdout + result.stderr, "")
        listed = self.cargo("quillmark", PATH=path)
        self.assertEqual(listed.stdout, (self.FIXTURE / "expected.md").read_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
