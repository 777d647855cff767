"""Checks that the repository's READMEs hold their crate's current feature
list and that the crates leave nothing undocumented.

Run as: python3 check_readmes.py /path/to/repository [RUNNER ...] /path/to/quillmark
"""

import os
import subprocess
import sys

root = sys.argv[1]
command = [os.path.abspath(arg) if os.path.exists(arg) else arg for arg in sys.argv[2:]]
status = 0
for readme, crate in [("README.md", "."), ("examples/demo/README.md", "examples/demo")]:
    result = subprocess.run([*command, "--check", readme, "--lint", crate], cwd=root)
    if result.returncode != 0:
        print("check_readmes: %s is not in step with %s (or the lint warns)" % (readme, crate))
        status = 1
sys.exit(status)
