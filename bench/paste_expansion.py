"""Replaces each quillmark!(...) call in CRATE/src/lib.rs with the raw string
literal it expands to, as the command CLI prints it for the manifest in CRATE:

    python3 bench/paste_expansion.py CRATE CLI
"""

import pathlib
import re
import subprocess
import sys

CALL = re.compile(
    r'quillmark::quillmark!\(\s*(?:feature_label\s*=\s*(?:"([^"\\]*)"|r#"(.*?)"#)\s*)?\)')


def main(crate, cli):
    source = crate / "src" / "lib.rs"
    text = source.read_text(encoding="utf-8")

    def expand(match):
        label = match.group(1) if match.group(1) is not None else match.group(2)
        argv = [cli] + (["--feature-label", label] if label is not None else []) + [str(crate)]
        markdown = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
        hashes = "#"
        while '"' + hashes in markdown:
            hashes += "#"
        return "r" + hashes + '"' + markdown + '"' + hashes

    text, count = CALL.subn(expand, text)
    if count == 0 or "quillmark!" in text:
        sys.exit("paste_expansion.py: could not replace every quillmark! call in " + str(source))
    source.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: paste_expansion.py CRATE CLI")
    main(pathlib.Path(sys.argv[1]), sys.argv[2])
