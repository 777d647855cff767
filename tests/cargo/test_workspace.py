"""`cargo quillmark` over the members of real workspaces, as cargo lists
them: the fixture workspaces of tests/fixtures/workspace, copied to a
temporary folder and run through cargo itself.

Run as: python3 test_workspace.py /path/to/cargo-quillmark
  CARGO  the cargo to run (default: cargo on the PATH)

The command is found by cargo as a subcommand: its folder comes first on the
PATH. The fixtures' members have no dependencies, so cargo needs no registry.
"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

FIXTURES = Path(__file__).resolve().parents[1] / "fixtures" / "workspace"
CARGO = os.environ.get("CARGO", "cargo")
COMMAND = None  # the cargo-quillmark binary, set by main()

# The members a passing run chooses: all but the one whose manifest fails and
# the two that name the same README.
PASSING = ["--workspace", "--exclude", "broken", "--exclude", "shared-*"]


def snapshot(root):
    return {
        path.relative_to(root).as_posix(): hashlib.sha256(path.read_bytes()).hexdigest()
        for path in sorted(root.rglob("*"))
        if path.is_file() and "target" not in path.relative_to(root).parts
    }


class Workspace(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.root = Path(self._tmp.name)
        for name in ("virtual", "rooted"):
            shutil.copytree(FIXTURES / name, self.root / name)
        self.virtual = self.root / "virtual"
        self.env = dict(os.environ)
        self.env["PATH"] = str(Path(COMMAND).parent) + os.pathsep + self.env.get("PATH", "")
        self.env["CARGO_TARGET_DIR"] = str(self.root / "target")
        self.env.pop("CARGO", None)  # cargo sets it for the subcommand

    def tearDown(self):
        self._tmp.cleanup()

    def quillmark(self, *args, cwd=None):
        return subprocess.run([CARGO, "quillmark", *args], cwd=cwd or self.virtual, env=self.env,
                              capture_output=True, text=True, timeout=120)

    def metadata(self, cwd=None):
        out = subprocess.run([CARGO, "metadata", "--no-deps", "--format-version", "1"],
                             cwd=cwd or self.virtual, env=self.env, capture_output=True,
                             check=True, timeout=120).stdout
        return json.loads(out)

    def test_write_then_check_and_lint_pass_and_write_only_the_chosen_readmes(self):
        before = snapshot(self.root)
        write = self.quillmark(*PASSING, "--write")
        self.assertEqual(write.returncode, 0, write.stderr)
        self.assertIn("Wrote 3 READMEs (0 up to date, 3 updated), 2 packages skipped",
                      write.stderr)
        changed = {name for name, digest in snapshot(self.root).items()
                   if before.get(name) != digest}
        self.assertEqual(changed, {"virtual/crates/alpha/README.md",
                                   "virtual/crates/private/README.md",
                                   "virtual/docs/OUTSIDE.md"})
        self.assertIn("* **`fast`** —  Faster paths.",
                      (self.virtual / "crates/alpha/README.md").read_text())

        check = self.quillmark(*PASSING, "--check", "--lint", "--allow", "alpha/undocumented")
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertIn("Checked 3 READMEs (3 up to date, 0 out of date), 2 packages skipped",
                      check.stderr)
        self.assertIn("Linted 5 packages (0 warnings)", check.stderr)

    def test_the_whole_workspace_reports_each_failure_and_goes_on(self):
        check = self.quillmark("--workspace", "--check", "--lint")
        self.assertEqual(check.returncode, 1)
        err = check.stderr
        for text in [
            "note: skipping `beta`: crates/beta/README.md has no quillmark markers",
            "note: skipping `gamma`: it has no README",
            "error: package `broken`: Not a feature: `[package.metadata.docs]`",
            "--> crates/broken/Cargo.toml:11:1",
            "error: docs/SHARED.md is the README of `shared-a` and `shared-b`",
            "error: package `alpha`: crates/alpha/README.md: the feature list is out of date; "
            "run `cargo quillmark --write -p alpha`",
            "warning: feature `undocumented` has no documentation",
            "--> crates/alpha/Cargo.toml:12:1",
            "Checked 6 READMEs (0 up to date, 3 out of date, 3 failed), 2 packages skipped",
            "Linted 7 packages (1 warning in 1 package, 1 failed)",
        ]:
            self.assertIn(text, err)
        # Members come in cargo's order.
        self.assertLess(err.index("`alpha`"), err.index("`beta`"))
        self.assertLess(err.index("`broken`"), err.index("`gamma`"))
        self.assertIn("Diff in crates/alpha/README.md at line 4:\n-stale\n", check.stdout)

    def test_a_changed_doc_line_fails_the_check_naming_the_member_with_its_diff(self):
        self.assertEqual(self.quillmark(*PASSING, "--write").returncode, 0)
        manifest = self.virtual / "crates/alpha/Cargo.toml"
        manifest.write_text(manifest.read_text().replace("## Faster paths.", "## Quicker paths."))
        check = self.quillmark(*PASSING, "--check")
        self.assertEqual(check.returncode, 1)
        self.assertIn("-* **`fast`** —  Faster paths.\n+* **`fast`** —  Quicker paths.\n",
                      check.stdout)
        self.assertIn("error: package `alpha`: crates/alpha/README.md: the feature list is out "
                      "of date", check.stderr)
        self.assertIn("Checked 3 READMEs (2 up to date, 1 out of date)", check.stderr)

    def test_json_agrees_with_cargo_metadata_for_every_member(self):
        run = self.quillmark("--workspace", "--format", "json")
        self.assertEqual(run.returncode, 1, run.stderr)  # `broken` fails
        document = json.loads(run.stdout)
        self.assertEqual(document["version"], 1)
        metadata = self.metadata()
        packages = {p["id"]: p for p in metadata["packages"]}
        members = [packages[i] for i in metadata["workspace_members"]]
        self.assertEqual([p["name"] for p in document["packages"]], [m["name"] for m in members])
        for entry, member in zip(document["packages"], members):
            with self.subTest(entry["name"]):
                folder = Path(member["manifest_path"]).parent
                self.assertEqual(self.virtual / entry["manifest"], Path(member["manifest_path"]))
                if "error" in entry:
                    self.assertEqual(entry["name"], "broken")
                    self.assertEqual(entry["error"]["line"], 11)
                    continue
                readme = member["readme"]
                self.assertEqual(entry["readme"] and os.path.normpath(self.virtual / entry["readme"]),
                                 readme and os.path.normpath(folder / readme))
                named = {item["name"] for item in entry["items"] if item["kind"] == "feature"}
                named |= {f["name"] for f in entry["findings"] if f["kind"] == "feature"}
                self.assertEqual(named, set(member["features"]) - {"default"})

    def test_exit_statuses_and_the_choice_of_packages(self):
        cases = [
            (["-p", "nope", "--check"], 1, "error: package `nope` not found in workspace"),
            (["-p", "alph*", "--check"], 1, "the feature list is out of date"),
            (["-p", "beta", "--check"], 1, "nothing was checked"),
            (["--exclude", "alpha", "--check"], 2, "'--exclude' needs '--workspace'"),
            (["--workspace", "--check", "README.md"], 2, "FILE"),
            (["--workspace", "-p", "alpha", "--check"], 2, "'--workspace' and '--package'"),
            (["--workspace"], 2, "'--workspace' needs"),
            (["--workspace", "--check", "-"], 2, "PATH"),
            (["-p", "shared-*", "--write"], 1, "is the README of `shared-a` and `shared-b`"),
            (["-p", "shared-a", "--write"], 0, "Wrote 1 README (0 up to date, 1 updated)"),
            (["--workspace", "--exclude", "nope", "--exclude", "broken", "--exclude", "shared-*",
              "--lint", "--allow", "undocumented"], 0,
             "warning: excluded package `nope` not found in workspace"),
        ]
        for args, status, text in cases:
            with self.subTest(" ".join(args)):
                run = self.quillmark(*args)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertIn(text, run.stderr)

    def test_a_root_package_and_a_manifest_path_from_elsewhere(self):
        rooted = self.root / "rooted"
        write = self.quillmark("--workspace", "--write", cwd=rooted)
        self.assertEqual(write.returncode, 0, write.stderr)
        self.assertIn("Wrote 2 READMEs (0 up to date, 2 updated), 0 packages skipped", write.stderr)
        self.assertIn("* **`root`** —  The root's feature.", (rooted / "README.md").read_text())
        self.assertIn("* **`m`** —", (rooted / "member/README.md").read_text())
        # From the folder above, paths are shown from there.
        check = self.quillmark("--workspace", "--check", "--manifest-path",
                               str(Path("virtual") / "Cargo.toml"), cwd=self.root)
        self.assertEqual(check.returncode, 1)
        self.assertIn("error: package `alpha`: virtual/crates/alpha/README.md:", check.stderr)


def main():
    global COMMAND
    if len(sys.argv) != 2:
        sys.exit("usage: %s /path/to/cargo-quillmark" % sys.argv[0])
    COMMAND = os.path.abspath(sys.argv.pop())
    program = unittest.main(verbosity=2, exit=False)
    if not program.result.wasSuccessful():
        sys.exit(1)
    if program.result.testsRun == 0:
        sys.exit("workspace tests: nothing ran")


if __name__ == "__main__":
    main()
