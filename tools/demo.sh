#!/usr/bin/env bash
# The kit's demonstration: runs Vexilo in a fresh folder and shows what it prints.
set -euo pipefail
BIN=$1
DEMO=$2
rm -rf "$DEMO"
mkdir -p "$DEMO"
cd "$DEMO"
if [ ! -x "$BIN/vexilo" ]; then
  echo "demo: vexilo is not built yet"
  exit 1
fi
echo "demo: running vexilo in $DEMO"
"$BIN/vexilo" </dev/null || true
echo "demo: files in $DEMO:"
ls -l
