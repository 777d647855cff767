#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine, as the tests of a MinGW build
# run it (the toolchain file makes this the build's cross-compiling emulator):
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT ...]
#   scripts/wine-run.sh --wineserver OPTION ...   (wineserver for the same prefix)
#
# The exit status, standard input, output and error are the program's; Wine's
# own diagnostics are silenced. The program and the tests it runs find
# QUILLMARK_WINE=1 in their environment, which tells them that a Windows
# binary runs under Wine rather than on Windows.
#
# WINEPREFIX defaults to one prefix per checkout under ~/.cache/quillmark,
# created on the first run; outside the source tree, since the prefix links
# to / (drive Z:) and cargo would walk into it. Start `wineserver -p` first
# when running many programs: without a persistent server each run waits for
# Wine's background processes to end.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $(basename "$0") PROGRAM.exe [ARGUMENT ...] | --wineserver OPTION ..." >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
checkout="$(printf '%s' "$root" | cksum | cut -d' ' -f1)"
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmark/wine-prefix-$checkout}"
export WINEDEBUG=-all
# No prompts to install Mono or Gecko when the prefix is created.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine converts the arguments and the environment from the locale's charset.
export LC_ALL=C.UTF-8
export QUILLMARK_WINE=1

if [ "$1" = "--wineserver" ]; then
  shift
  mkdir -p "$WINEPREFIX"
  exec wineserver "$@"
fi

wine=""
for candidate in wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine="$(command -v "$candidate")"
    break
  fi
done
if [ -z "$wine" ]; then
  echo "$(basename "$0"): wine64 not found (Debian: apt-get install wine64 wine)" >&2
  exit 127
fi
exec "$wine" "$@"
