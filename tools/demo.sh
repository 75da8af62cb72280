#!/usr/bin/env bash
# The kit's demonstration: writes the sample game's pictures in a fresh folder, builds the
# episode's graphics archive from them with a Vexilo import, exports that archive again with
# Vexilo, and shows where everything is.
set -euo pipefail
BIN=$1
DEMO=$2
for program in vexilo vexilo_sample; do
  if [ ! -x "$BIN/$program" ]; then
    echo "demo: $program is not built yet"
    exit 1
  fi
done
rm -rf "$DEMO"
mkdir -p "$DEMO"
cd "$DEMO"

echo "demo: drawing the sample game's pictures"
"$BIN/vexilo_sample" SAMPLE
cd SAMPLE

echo
echo "demo: vexilo -IMPORT \"-BMPATH='ART'\"   (the episode is found by the stand-in VORN4E.EXE)"
"$BIN/vexilo" -IMPORT "-BMPATH='ART'" </dev/null

echo
echo "demo: vexilo \"-BMPATH='EXPORT'\"   (the new archive exported again)"
"$BIN/vexilo" "-BMPATH='EXPORT'" </dev/null

same=0
differ=0
for f in ART/*; do
  name=$(basename "$f")
  [ "$name" = DATA.BAK ] && continue
  if cmp -s "$f" "EXPORT/$name"; then same=$((same + 1)); else differ=$((differ + 1)); echo "demo: EXPORT/$name differs"; fi
done

echo
echo "demo: the sample game is in $DEMO/SAMPLE:"
echo "  EGAGRAPH.VN4 EGAHEAD.VN4 EGADICT.VN4   the graphics archive the import built"
echo "  ART/       the pictures it was built from, LIST.TXT and DATA.BAK (the import's backup)"
echo "  EXPORT/    the pictures exported from the archive: $same files identical to ART/, $differ different"
echo "demo: open the BMP files in EXPORT/ (or ART/) with any paint program:"
(cd EXPORT && ls -C)
[ "$differ" -eq 0 ]
