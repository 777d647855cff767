"""The command reads manifests as cargo does: its `--format json` against
`cargo metadata --no-deps` on real manifests.

For every manifest, the command runs on a copy with a `##` line above every
feature and optional dependency (the copy must parse to the same TOML), and
three things must agree with cargo:
  - the public names with their kinds: the features, and the optional
    dependencies that no `dep:` entry hides;
  - each feature's list, entry for entry;
  - what the list marks as enabled by default, against the closure of
    `default` computed here from cargo's feature map by cargo's rules.

The manifests are the corpus of tests/fixtures/corpus and the crates of the
Debian packages in PACKAGES (installed by scripts/rust-tests.sh).

Run as: python3 test_cargo_agreement.py /path/to/quillmark
(cargo is taken from $CARGO, or from the PATH);
python3 test_cargo_agreement.py --packages prints the Debian packages it reads.
"""

import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib
import traceback
import unittest
from pathlib import Path

BINARY = None
CARGO = os.environ.get("CARGO", "cargo")

ROOT = Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests" / "fixtures" / "corpus"
CORPUS_EXPECTED = ROOT / "tests" / "fixtures" / "corpus-expected"
# Hand-written manifests with forms that cargo accepts and the real ones here
# lack: quoted names, `optional` after other text, multi-line strings that
# hold manifest-like lines, every kind of entry in the default closure.
FORMS = ROOT / "tests" / "fixtures" / "cargo-forms"
REGISTRY = Path("/usr/share/cargo/registry")

# Debian packages of crates with features. The first four carry forms that
# real crates use and that once went wrong: a release tool's `"""` strings
# holding `## ` lines (clap, clap_lex, toml) and a default that reaches an
# optional dependency through `name/feature` (crossbeam-channel).
PACKAGES = """
librust-clap-3-dev librust-clap-lex-dev librust-toml-dev librust-crossbeam-channel-dev
librust-addr2line-dev librust-ahash-0.7-dev librust-aho-corasick-dev librust-arbitrary-dev
librust-backtrace-dev librust-bumpalo-dev librust-bytes-dev librust-clap-derive-3-dev
librust-crossbeam-deque-dev librust-crossbeam-epoch-dev librust-crossbeam-utils-dev
librust-either-dev librust-erased-serde-dev librust-flate2-dev librust-getrandom-dev
librust-gimli-dev librust-hashbrown-dev librust-indexmap-dev librust-libc-dev
librust-lock-api-dev librust-log-dev librust-memchr-dev librust-miniz-oxide-dev
librust-mio-dev librust-object-dev librust-once-cell-dev librust-os-str-bytes-dev
librust-parking-lot-core-dev librust-parking-lot-dev librust-petgraph-dev
librust-proc-macro2-dev librust-quickcheck-dev librust-quote-dev librust-rand-chacha-dev
librust-rand-core-dev librust-rand-dev librust-regex-dev librust-regex-syntax-dev
librust-rustix-dev librust-serde-dev librust-serde-json-dev librust-smallvec-dev
librust-socket2-dev librust-sval-dev librust-syn-dev librust-textwrap-dev
librust-tiny-keccak-dev librust-tokio-dev librust-tracing-core-dev librust-tracing-dev
librust-unicase-dev librust-value-bag-dev librust-winapi-dev
""".split()

# The tables whose entries can be optional dependencies, at the top level or
# under `[target.CFG]`; the underscore spellings are cargo's older ones.
DEPENDENCY_TABLES = ("dependencies", "build-dependencies", "build_dependencies")
ALL_DEPENDENCY_TABLES = DEPENDENCY_TABLES + ("dev-dependencies", "dev_dependencies")

ADDED_DOC = "## (documented for the agreement test)"


# --- Where the keys and table headers of a manifest are --------------------

BARE_KEY = re.compile(r"[A-Za-z0-9_-]+")


class ManifestLines:
    """The lines of a manifest that hold a table header or start a key/value
    pair, each with its full key path; lines inside multi-line strings and
    arrays are skipped, as TOML reads them."""

    def __init__(self, text):
        self.headers = []  # (line index, table path)
        self.keys = []  # (line index, table path, key path)
        table = ()
        # Open multi-line construct carried to the next line: a string's
        # closing delimiter, or a bracket depth.
        string_end = None
        depth = 0
        for index, line in enumerate(text.split("\n")):
            pos = 0
            if string_end is None and depth == 0:
                stripped = line.lstrip(" \t")
                pos = len(line) - len(stripped)
                if not stripped or stripped.startswith("#"):
                    continue
                if stripped.startswith("["):
                    array = stripped.startswith("[[")
                    path, _ = parse_key(line, pos + (2 if array else 1))
                    table = path
                    self.headers.append((index, path))
                    continue
                key, pos = parse_key(line, pos)
                self.keys.append((index, table, key))
                pos = line.index("=", pos) + 1
            string_end, depth = skip_value(line, pos, string_end, depth)


def parse_key(line, pos):
    """The dotted key at `pos`, and the position after it."""
    parts = []
    while True:
        while pos < len(line) and line[pos] in " \t":
            pos += 1
        if line[pos] == '"':
            end = pos + 1
            while line[end] != '"':
                end += 2 if line[end] == "\\" else 1
            parts.append(json.loads(line[pos : end + 1]))
            pos = end + 1
        elif line[pos] == "'":
            end = line.index("'", pos + 1)
            parts.append(line[pos + 1 : end])
            pos = end + 1
        else:
            match = BARE_KEY.match(line, pos)
            parts.append(match.group())
            pos = match.end()
        while pos < len(line) and line[pos] in " \t":
            pos += 1
        if pos < len(line) and line[pos] == ".":
            pos += 1
            continue
        return tuple(parts), pos


def skip_value(line, pos, string_end, depth):
    """Reads a value's text from `pos` to the end of the line; returns the
    multi-line string still open (its closing delimiter) and the bracket depth."""
    while pos < len(line):
        if string_end is not None:
            end = find_string_end(line, pos, string_end)
            if end is None:
                return string_end, depth
            pos, string_end = end, None
            continue
        c = line[pos]
        if c == "#":
            break
        if line.startswith('"""', pos) or line.startswith("'''", pos):
            string_end = line[pos : pos + 3]
            pos += 3
        elif c in "\"'":
            end = find_string_end(line, pos + 1, c)
            pos = end if end is not None else len(line)
        elif c in "[{":
            depth += 1
            pos += 1
        elif c in "]}":
            depth -= 1
            pos += 1
        else:
            pos += 1
    return string_end, depth


def find_string_end(line, pos, delimiter):
    """Where the string that `delimiter` closes ends on this line, or None."""
    basic = delimiter[0] == '"'
    while pos < len(line):
        if basic and line[pos] == "\\":
            pos += 2
            continue
        if line.startswith(delimiter, pos):
            end = pos + len(delimiter)
            if len(delimiter) == 3:  # up to two more quotes belong to the string
                while end < len(line) and end - pos < 5 and line[end] == delimiter[0]:
                    end += 1
            return end
        pos += 1
    return None


def dependency_table(path):
    """Whether a table path names a table of dependencies that can be optional."""
    return (len(path) == 1 and path[0] in DEPENDENCY_TABLES) or (
        len(path) == 3 and path[0] == "target" and path[2] in DEPENDENCY_TABLES
    )


def lookup(data, path):
    for part in path:
        data = data[part]
    return data


def is_optional(value):
    return isinstance(value, dict) and value.get("optional") is True


def documented_copy(text, data):
    """The manifest with a `##` line above every feature and optional
    dependency, and the names of the optional dependencies written with
    dotted keys (`foo.optional = true`), which get none."""
    lines = ManifestLines(text)
    above = set()
    dotted = set()
    for index, path in lines.headers:
        if len(path) > 1 and dependency_table(path[:-1]) and is_optional(lookup(data, path)):
            above.add(index)
    for index, table, key in lines.keys:
        if table == ("features",) and len(key) == 1:
            above.add(index)
        elif dependency_table(table):
            value = lookup(data, table + key[:1])
            if is_optional(value):
                if len(key) == 1:
                    above.add(index)
                else:
                    dotted.add(key[0])
    out = []
    for index, line in enumerate(text.split("\n")):
        if index in above:
            out.append(ADDED_DOC)
        out.append(line)
    return "\n".join(out), dotted


# --- Cargo's view -----------------------------------------------------------


def cargo_metadata(manifest, cwd):
    """(package, None) as cargo reads the manifest, or (None, cargo's error)."""
    result = subprocess.run(
        [CARGO, "metadata", "--no-deps", "--format-version", "1", "--offline",
         "--manifest-path", str(manifest)],
        capture_output=True, cwd=cwd, timeout=120, text=True,
    )
    if result.returncode != 0:
        return None, result.stderr.strip()
    packages = [p for p in json.loads(result.stdout)["packages"]
                if Path(p["manifest_path"]) == Path(manifest)]
    return packages[0], None


def toml_string(value):
    return json.dumps(value, ensure_ascii=False)


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return toml_string(value)
    if isinstance(value, list):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    raise TypeError(value)


def reduced_manifest(data):
    """What cargo needs of a manifest it refuses as it stands (it inherits
    from a workspace, names members that are not here, has `links` without
    a build script...): the package's name, the features, and the dependency
    tables with what makes a dependency optional, renamed or featured."""
    out = ["[package]", "name = " + toml_string(data["package"]["name"]), ""]
    if "features" in data:
        out.append("[features]")
        out += [f"{toml_string(k)} = {toml_value(v)}" for k, v in data["features"].items()]
        out.append("")

    def table(header, deps):
        out.append(header)
        for name, value in deps.items():
            kept = {"version": "*"}
            if isinstance(value, dict):
                for key in ("optional", "package", "features",
                            "default-features", "default_features"):
                    if key in value:
                        kept[key] = value[key]
            inline = ", ".join(f"{k} = {toml_value(v)}" for k, v in kept.items())
            out.append(f"{toml_string(name)} = {{ {inline} }}")
        out.append("")

    for name in ALL_DEPENDENCY_TABLES:
        if name in data:
            table(f"[{name}]", data[name])
    for cfg, tables in data.get("target", {}).items():
        for name in ALL_DEPENDENCY_TABLES:
            if name in tables:
                table(f"[target.{toml_string(cfg)}.{name}]", tables[name])
    return "\n".join(out)


# --- The comparison ---------------------------------------------------------


def cargo_default_closure(features, optional):
    """What `default` turns on, by cargo's rules: `dep:NAME` enables the
    optional dependency only; `NAME/FEATURE` enables NAME and follows a
    feature NAME; `NAME?/FEATURE` enables nothing by itself; a plain entry is
    followed. Gives (features followed, optional dependencies enabled)."""
    followed, enabled = set(), set()
    pending = ["default"]
    while pending:
        name = pending.pop()
        if name in followed or name not in features:
            continue
        followed.add(name)
        for entry in features[name]:
            if entry.startswith("dep:"):
                enabled.add(entry[4:])
            elif "?/" in entry:
                pass
            elif "/" in entry:
                owner = entry.split("/", 1)[0]
                if owner in optional:
                    enabled.add(owner)
                pending.append(owner)
            else:
                pending.append(entry)
    return followed, enabled


def cargo_facts(package, explicit):
    """Cargo's public names, lists and default marks, as (kind, name) pairs."""
    features = package["features"]
    optional = {d.get("rename") or d["name"]
                for d in package["dependencies"] if d["optional"]}
    public = {("feature" if name in explicit else "dependency", name) for name in features}
    lists = {name: features[name] for name in explicit}
    followed, enabled = cargo_default_closure(features, optional)
    default = {("feature", n) for n in followed if n in explicit and n != "default"}
    default |= {("dependency", n) for n in enabled}
    return public, lists, default


def command_facts(document):
    """The same facts from the command's JSON."""
    hidden = {f["name"] for f in document["findings"] if f["reason"] == "hidden_by_dep"}
    items = [i for i in document["items"] if i["kind"] in ("feature", "dependency")]
    public = {(i["kind"], i["name"]) for i in items
              if not (i["kind"] == "dependency" and i["name"] in hidden)}
    public |= {(f["kind"], f["name"]) for f in document["findings"]
               if f["reason"] == "undocumented"}
    lists = {i["name"]: i["enables"] for i in items if i["kind"] == "feature"}
    default = {(i["kind"], i["name"]) for i in items
               if i["default"] and (i["kind"], i["name"]) != ("feature", "default")}
    return public, lists, default


def pairs(names):
    return [f"{kind} {name}" for kind, name in sorted(names)]


def set_diff(what, cargo, ours):
    if cargo == ours:
        return []
    lines = [f"{what} (- cargo, + quillmark):"]
    lines += ["  - " + p for p in pairs(cargo - ours)]
    lines += ["  + " + p for p in pairs(ours - cargo)]
    return lines


def compare(package, explicit, document, excluded):
    """The disagreements, as readable lines (none when all agree)."""
    c_public, c_lists, c_default = cargo_facts(package, explicit)
    o_public, o_lists, o_default = command_facts(document)
    # Dotted keys (`foo.optional = true`) are not read as optional on
    # purpose: such dependencies stay out of the comparison.
    c_public = {p for p in c_public if p[1] not in excluded}
    c_default = {p for p in c_default if p[1] not in excluded}
    problems = set_diff("public names", c_public, o_public)
    for name, entries in c_lists.items():
        if name not in o_lists:
            problems.append(f"list of `{name}`: cargo {entries}, quillmark has no item")
        elif o_lists[name] != entries:
            problems.append(f"list of `{name}`: cargo {entries}, quillmark {o_lists[name]}")
    problems += set_diff("enabled by default", c_default, o_default)
    return problems


# --- One manifest, end to end -----------------------------------------------


class Case:
    def __init__(self, label, text, cargo_manifest=None, expected_error=None):
        self.label = label
        self.text = text
        # The manifest cargo reads in place; None: a copy in the work folder.
        self.cargo_manifest = cargo_manifest
        self.expected_error = expected_error


def run_command(path):
    result = subprocess.run([BINARY, "--format", "json", str(path)],
                            capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def check(case, work):
    """The problems found with one manifest, as a list of lines."""
    work.mkdir()
    if case.expected_error is not None:
        # A misuse of `##` that cargo cannot see: the command's message is
        # what matters, for the manifest as it stands.
        (work / "Cargo.toml").write_text(case.text)
        status, stdout, stderr = run_command(work / "Cargo.toml")
        # With --format json the failure is a document on standard output.
        message = json.loads(stdout)["error"]["message"] if status == 1 and stdout else None
        if (status, message, stderr) == (1, case.expected_error, ""):
            return []
        return [f"expected to fail with: {case.expected_error}",
                f"exit status {status}, standard output: {stdout.strip()}"]
    data = tomllib.loads(case.text)

    if case.cargo_manifest is not None:
        package, refusal = cargo_metadata(case.cargo_manifest, work)
    else:
        crate = work / "cargo"
        (crate / "src").mkdir(parents=True)
        (crate / "src" / "lib.rs").write_text("")
        (crate / "Cargo.toml").write_text(case.text)
        package, refusal = cargo_metadata(crate / "Cargo.toml", work)
        if package is None:
            (crate / "Cargo.toml").write_text(reduced_manifest(data))
            package, second = cargo_metadata(crate / "Cargo.toml", work)
            if package is None:
                return [f"cargo refuses the manifest: {refusal}",
                        f"and its reduced copy: {second}"]
    if package is None:
        return [f"cargo refuses the manifest: {refusal}"]

    copy, excluded = documented_copy(case.text, data)
    if tomllib.loads(copy) != data:
        return ["the copy with `##` lines parses to other TOML than the manifest"]
    (work / "Cargo.toml").write_text(copy)
    status, stdout, stderr = run_command(work / "Cargo.toml")
    if status != 0:
        return [f"quillmark rejects what cargo accepts (exit status {status}): {stderr.strip()}"]
    explicit = set(data.get("features", {}))
    return compare(package, explicit, json.loads(stdout), excluded)


def folder_cases(folder):
    """The manifests of a folder, with the message each is expected to fail with."""
    cases = []
    for path in sorted(folder.glob("*.toml")):
        expected = CORPUS_EXPECTED / (path.name + ".err")
        error = expected.read_text(encoding="utf-8").rstrip("\n") if expected.exists() else None
        cases.append(Case(path.name, path.read_text(encoding="utf-8"), expected_error=error))
    return cases


def package_crates(package):
    """The crate folders that a Debian package installs in the registry."""
    result = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    folders = set()
    for line in result.stdout.splitlines():
        path = Path(line)
        if path.parent == REGISTRY:
            folders.add(path)
    return sorted(f for f in folders if (f / "Cargo.toml").is_file())


def checked(case, work):
    """check(), with a fault of this test shown for its manifest alone."""
    try:
        return check(case, work)
    except Exception:  # noqa: BLE001 - reported as the manifest's problem
        return ["the test itself failed on this manifest:", traceback.format_exc()]


def run_cases(cases):
    """{label: problems} for every case, several at a time."""
    with tempfile.TemporaryDirectory() as tmp:
        workers = min(8, os.cpu_count() or 1)
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            futures = {case.label: pool.submit(checked, case, Path(tmp) / str(n))
                       for n, case in enumerate(cases)}
            return {label: future.result() for label, future in futures.items()}


class Agreement(unittest.TestCase):
    def assert_agreement(self, cases):
        self.assertTrue(cases)
        results = run_cases(cases)
        for case in cases:
            with self.subTest(manifest=case.label):
                problems = results[case.label]
                if problems:
                    self.fail("\n" + "\n".join(problems))

    def test_corpus(self):
        cases = folder_cases(CORPUS)
        self.assertEqual(sum(c.expected_error is not None for c in cases), 3)
        self.assert_agreement(cases)

    def test_hand_written_forms(self):
        self.assert_agreement(folder_cases(FORMS))

    def test_debian_packaged_crates(self):
        cases = []
        for package in PACKAGES:
            folders = package_crates(package)
            with self.subTest(package=package):
                self.assertTrue(folders, f"{package} is not installed")
            for folder in folders:
                manifest = folder / "Cargo.toml"
                cases.append(Case(folder.name, manifest.read_text(encoding="utf-8"),
                                  cargo_manifest=manifest))
        self.assert_agreement(cases)


class DocumentedCopy(unittest.TestCase):
    """The `##` lines land above the items, never inside a value."""

    def test_items_inside_multi_line_values_are_left_alone(self):
        text = "\n".join([
            "[package]",
            'name = "x"',
            'description = """',
            "[features]",
            "phantom = []",
            '"""',
            "[[package.metadata.release.pre-release-replacements]]",
            "replace = '''",
            "## [Unreleased]",
            "'''",
            "[features]",
            "default = [",
            '  "a", # a comment',
            "]",
            "a = []",
            "'quoted' = []",
            "[dependencies]",
            'x = { version = "1", optional = true }',
            'y = "1"',
            'z.version = "1"',
            "z.optional = true",
            '[target."cfg(unix)".dependencies.w]',
            'version = "1"',
            "optional = true",
            "",
        ])
        data = tomllib.loads(text)
        copy, dotted = documented_copy(text, data)
        self.assertEqual(tomllib.loads(copy), data)
        above = [copy.split("\n")[i + 1] for i, line in enumerate(copy.split("\n"))
                 if line == ADDED_DOC]
        self.assertEqual(above, ["default = [", "a = []", "'quoted' = []",
                                 'x = { version = "1", optional = true }',
                                 '[target."cfg(unix)".dependencies.w]'])
        self.assertEqual(dotted, {"z"})

    def test_default_closure_follows_cargo(self):
        optional = {"d", "e", "u"}
        for features, followed, enabled in [
            ({"default": ["dep:d"], "d": ["extra"], "extra": []}, {"default"}, {"d"}),
            ({"default": ["d/f"], "d": ["dep:d", "extra"], "extra": []},
             {"default", "d", "extra"}, {"d"}),
            ({"default": ["e?/f"], "e": ["dep:e"]}, {"default"}, set()),
            ({"default": ["std"], "std": ["u/std"], "u": ["dep:u"]},
             {"default", "std", "u"}, {"u"}),
            ({"default": ["a"], "a": ["b"], "b": ["a"]}, {"default", "a", "b"}, set()),
        ]:
            with self.subTest(features=features):
                self.assertEqual(cargo_default_closure(features, optional), (followed, enabled))


if __name__ == "__main__":
    if sys.argv[1:] == ["--packages"]:
        print(" ".join(PACKAGES))
        sys.exit(0)
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} /path/to/quillmark")
    BINARY = os.path.abspath(sys.argv.pop(1))
    if shutil.which(CARGO) is None:
        sys.exit(f"{sys.argv[0]}: cargo not found (set CARGO)")
    unittest.main()
