"""The cost of `cargo quillmark --workspace --check` beside the
`cargo metadata --no-deps --format-version 1` it runs, on a generated
workspace: MEMBERS members, each with FEATURES documented features and a
README whose section is up to date. Both commands run as fresh processes,
alternating, and the median of each is printed with their ratio; beside them,
`cargo quillmark --version`, which is cargo starting a subcommand that does
nothing: the part of the check that no subcommand can save.

Run as: python3 bench/workspace_speed.py /path/to/cargo-quillmark [RUNS]
  CARGO  the cargo to run (default: cargo on the PATH)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MEMBERS = 100
FEATURES = 20
CARGO = os.environ.get("CARGO", "cargo")


def generate(root):
    names = ["member-%03d" % i for i in range(MEMBERS)]
    (root / "Cargo.toml").write_text(
        "[workspace]\nmembers = [\"crates/*\"]\nresolver = \"2\"\n")
    for name in names:
        crate = root / "crates" / name
        (crate / "src").mkdir(parents=True)
        (crate / "src" / "lib.rs").write_text("")
        features = "".join("## Feature %d of %s.\nfeature-%d = []\n" % (i, name, i)
                           for i in range(FEATURES))
        (crate / "Cargo.toml").write_text(
            "[package]\nname = \"%s\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n"
            "[features]\ndefault = [\"feature-0\"]\n%s" % (name, features))
        (crate / "README.md").write_text(
            "# %s\n\n<!-- quillmark start -->\n<!-- quillmark end -->\n" % name)


def timed(command, cwd, env):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    env = dict(os.environ)
    env["PATH"] = str(Path(sys.argv[1]).resolve().parent) + os.pathsep + env.get("PATH", "")
    env.pop("CARGO", None)
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        generate(root)
        subprocess.run([CARGO, "quillmark", "--workspace", "--write"], cwd=root, env=env,
                       check=True, stderr=subprocess.DEVNULL)
        metadata = [CARGO, "metadata", "--no-deps", "--format-version", "1"]
        check = [CARGO, "quillmark", "--workspace", "--check"]
        dispatch = [CARGO, "quillmark", "--version"]
        timed(metadata, root, env)  # one untimed run of each first
        timed(check, root, env)
        times = {"metadata": [], "check": [], "dispatch": []}
        for _ in range(runs):
            times["metadata"].append(timed(metadata, root, env))
            times["check"].append(timed(check, root, env))
            times["dispatch"].append(timed(dispatch, root, env))
    meta = statistics.median(times["metadata"])
    check_time = statistics.median(times["check"])
    print("workspace: %d members, %d features each; median of %d alternating runs"
          % (MEMBERS, FEATURES, runs))
    print("| command | median | runs |")
    print("|---|---|---|")
    print("| `cargo metadata --no-deps --format-version 1` | %.1f ms | %s |"
          % (meta * 1000, ", ".join("%.1f" % (t * 1000) for t in times["metadata"])))
    print("| `cargo quillmark --workspace --check` | %.1f ms | %s |"
          % (check_time * 1000, ", ".join("%.1f" % (t * 1000) for t in times["check"])))
    print("| `cargo quillmark --version` | %.1f ms | %s |"
          % (statistics.median(times["dispatch"]) * 1000,
             ", ".join("%.1f" % (t * 1000) for t in times["dispatch"])))
    print("ratio: %.2fx (target: at most 1.5x)" % (check_time / meta))


if __name__ == "__main__":
    main()
