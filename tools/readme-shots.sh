#!/usr/bin/env bash
# Remakes the README's pictures: runs ./kit demo, whose editor step writes its screenshots into
# demo/MOX/SHOTS and its picture of the edited level 0 into demo/MOX/LEVEL0.png, and copies
# them into docs/: the screenshots at twice their size (every pixel doubled, so they stay
# sharp), the level's picture as qor5 --render-map wrote it.
set -euo pipefail
cd "$(dirname "$0")/.."
SHOTS=(MAP TILES MENU)
if ! ./kit demo >/dev/null; then
  echo "readme-shots: ./kit demo failed; run it to see why"
  exit 1
fi
mkdir -p docs
for shot in "${SHOTS[@]}"; do
  pngtopam "demo/MOX/SHOTS/$shot.png" | pamscale -nomix 2 | pnmtopng >"docs/qor5-${shot,,}.png"
  echo "readme-shots: docs/qor5-${shot,,}.png"
done
cp demo/MOX/LEVEL0.png docs/qor5-render.png
echo "readme-shots: docs/qor5-render.png"
