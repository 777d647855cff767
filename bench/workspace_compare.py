"""`cargo quillmark --workspace --check` of two builds side by side, on the
workspace that workspace_speed.py generates: `cargo metadata`, then each
build's check, alternating, as fresh processes, ROUNDS times; the median,
minimum and maximum of each, and each median's ratio to `cargo metadata`'s.

Run as: python3 bench/workspace_compare.py OLD_BIN NEW_BIN [ROUNDS]
  where each BIN is a cargo-quillmark binary (its folder goes first on the
  PATH, so that cargo runs it as the subcommand).
"""

import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import workspace_speed


def environment(binary):
    env = dict(os.environ)
    env["PATH"] = str(Path(binary).resolve().parent) + os.pathsep + env.get("PATH", "")
    env.pop("CARGO", None)
    return env


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    builds = {"old": sys.argv[1], "new": sys.argv[2]}
    rounds = int(sys.argv[3]) if len(sys.argv) == 4 else 15
    cargo = workspace_speed.CARGO
    metadata = [cargo, "metadata", "--no-deps", "--format-version", "1"]
    check = [cargo, "quillmark", "--workspace", "--check"]
    times = {"metadata": [], "old": [], "new": []}
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        workspace_speed.generate(root)
        subprocess.run([cargo, "quillmark", "--workspace", "--write"], cwd=root,
                       env=environment(builds["new"]), check=True, stderr=subprocess.DEVNULL)
        # One untimed run of each first.
        workspace_speed.timed(metadata, root, environment(builds["new"]))
        for binary in builds.values():
            workspace_speed.timed(check, root, environment(binary))
        for _ in range(rounds):
            times["metadata"].append(workspace_speed.timed(metadata, root,
                                                           environment(builds["new"])))
            for name, binary in builds.items():
                times[name].append(workspace_speed.timed(check, root, environment(binary)))
    base = statistics.median(times["metadata"])
    print("| | median ms | min ms | max ms | ratio to `cargo metadata` |")
    print("|---|---|---|---|---|")
    for name, runs in times.items():
        median = statistics.median(runs)
        print("| %s | %.1f | %.1f | %.1f | %.2f× |"
              % (name, median * 1000, min(runs) * 1000, max(runs) * 1000, median / base))


if __name__ == "__main__":
    main()
