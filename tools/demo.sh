#!/usr/bin/env bash
# The kit's demonstration: a modder's whole course of work, on sample games the kit draws
# itself, headless. Each step says what it did and where to look, and checks its own result;
# the summary at the end lists the steps, and the status is 1 when any of them failed.
#
#   tools/demo.sh BIN DEMO    BIN: the folder of the built programs; DEMO: the folder to work
#                             in (removed and made anew)
#
# 1. Vexilo imports the sample game's pictures into its graphics archive and exports them again.
# 2. ZUNDER3 extracts the levels of the sample MOX game into the editor's files.
# 3. QOR5 edits that project from an event script (tools/demo/qor5-edit.txt): draws, copies
#    and pastes, saves, runs "Torvicize Maps" and writes screenshots; `qor5 --dump-map` shows
#    exactly the cells tools/demo/qor5-edit.cells lists changed, and `qor5 --render-map` draws
#    every level as a PNG picture.
# 4. ZUNDER3 builds the game's level files back; they are extracted again to show that the
#    levels come back as edited.
# 5. SPLICER runs the sample game's MOXY.EXE (a DOS program of ours) in DOSBox with a patch
#    script (tools/demo/PATCH.PAT) and one level redirected; the program writes what it saw.
# 6. QOR5 imports the sample released episode (VORN5E.EXE, a DOS program of ours that keeps
#    the map header in its image), edits level 0 from an event script (tools/demo/
#    released-edit.txt), draws it with `qor5 --render-map`, and launches the game, which plays
#    the edited level in DOSBox; `qor5 --restore-game` then gives back the release byte for byte.
set -uo pipefail
BIN=$(cd "$1" && pwd)
rm -rf "$2"
mkdir -p "$2"
DEMO=$(cd "$2" && pwd)
TOOLS=$(cd "$(dirname "$0")" && pwd)

for program in vexilo vexilo_sample mox_sample released_sample zunder3 qor5 splicer; do
  if [ ! -x "$BIN/$program" ]; then
    echo "demo: $program is not built yet (in $BIN)"
    exit 1
  fi
done
cd "$DEMO"
export QOR5_XMS=private  # the editor's extended memory ends with each run
unset QOR5_BACKEND

started=$(date +%s%N)
summary=()
step_failed=0

begin() {  # begin <number> <title>
  step_number=$1
  step_title=$2
  step_failed=0
  step_started=$(date +%s%N)
  echo
  echo "== Step $1: $2"
}

# check <what> <command...>: runs the command and reports whether it held.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "   ok: $what"
  else
    echo "   FAILED: $what"
    step_failed=1
  fi
}

fail() {  # fail <why>: the step failed for a reason no check names
  echo "   FAILED: $1"
  step_failed=1
}

finish() {
  local ms=$((($(date +%s%N) - step_started) / 1000000))
  local result=ok
  [ $step_failed -eq 0 ] || result=FAILED
  summary+=("$(printf '%-6s step %s (%d ms): %s' "$result" "$step_number" "$ms" "$step_title")")
}

# run <log> <command...>: runs a program with its output in a log file, shown indented.
run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 </dev/null
  local status=$?
  sed 's/^/   | /' "$log"
  return $status
}

same_files() { cmp -s "$1" "$2"; }
different_files() { ! cmp -s "$1" "$2"; }

# changed_cells <before> <after>: the cells two `qor5 --dump-map` texts of one map differ in,
# one line each: plane, x,y, the value before and after.
changed_cells() {
  awk 'FNR == 1 { file++ }
       /^[a-z]+:$/ { plane = substr($0, 1, length($0) - 1); y = 0; next }
       /^[a-z]+: / { next }
       { for (x = 1; x <= NF; x++) cell[file, plane, x - 1, y] = $x; rows[plane] = y + 1; width[plane] = NF; y++ }
       END {
         split("background foreground info", planes, " ")
         for (p = 1; p <= 3; p++)
           for (y = 0; y < rows[planes[p]]; y++)
             for (x = 0; x < width[planes[p]]; x++)
               if (cell[1, planes[p], x, y] != cell[2, planes[p], x, y])
                 print planes[p], x "," y, cell[1, planes[p], x, y], cell[2, planes[p], x, y]
       }' "$1" "$2"
}
# The changes the editor step's script makes, as tools/demo/qor5-edit.cells lists them.
expected_cells() { grep -v '^#' "$TOOLS/demo/qor5-edit.cells"; }
# edited_as_expected <before> <after>: the dumps differ in exactly those cells.
edited_as_expected() { cmp -s <(changed_cells "$1" "$2") <(expected_cells); }
contains() { grep -qxF -- "$2" "$1"; }
# picture_size_is <file> <WxH>: netpbm reads the PNG file as a picture of that size.
picture_size_is() { [ "$(pngtopam "$1" 2>/dev/null | pamfile -size 2>/dev/null | tr ' ' x)" = "$2" ]; }
different_pictures() { ! cmp -s <(pngtopam "$1" 2>/dev/null) <(pngtopam "$2" 2>/dev/null); }
# played_text <dump> <ext> <slot>: what the sample released game writes into PLAYED.TXT when
# it plays the map a `qor5 --dump-map` text shows: its name and size, and each plane's
# checksum (for every cell, sum = the sum rotated left by one bit, plus the cell).
played_text() {
  awk -v ext="$2" -v slot="$3" '
    function hex(h,   i, v) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", substr(h, i, 1)) - 1; return v }
    /^name: / { name = substr($0, 7); next }
    /^width: / { width = $2; next }
    /^height: / { height = $2; next }
    /^[a-z]+: / { next }
    /^[a-z]+:$/ { plane = substr($0, 1, length($0) - 1); seen[plane] = 1; next }
    { for (i = 1; i <= NF; i++) { s = sum[plane]; s = (s * 2) % 65536 + int(s / 32768); sum[plane] = (s + hex($i)) % 65536 } }
    END {
      printf "GAMEMAPS.%s, map %d: \"%s\", %d x %d\r\n", ext, slot, name, width, height
      split("background foreground info", planes, " ")
      for (p = 1; p <= 3; p++)
        if (planes[p] in seen) printf "plane %d: %04X\r\n", p - 1, sum[planes[p]] + 0
        else printf "plane %d: none\r\n", p - 1
    }' "$1"
}
# changed_only_between <original> <file> <first> <last>: the file has the original's size and
# differs from it in bytes first..last (counted from 1) alone, and in one of them at least.
changed_only_between() {
  [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || return 1
  local outside
  outside=$(cmp -l "$1" "$2" | awk -v a="$3" -v b="$4" '$1 < a || $1 > b' | wc -l)
  [ "$outside" -eq 0 ] && ! cmp -s "$1" "$2"
}

# ---------------------------------------------------------------------------------------------
begin 1 "Vexilo: the sample game's pictures into its graphics archive and back"
"$BIN/vexilo_sample" SAMPLE >/dev/null
cd SAMPLE
echo "   vexilo -IMPORT \"-BMPATH='ART'\"   (the episode is found by the stand-in VORN4E.EXE)"
check "the import ends with status 0" run ../vexilo-import.log "$BIN/vexilo" -IMPORT "-BMPATH='ART'"
echo "   vexilo \"-BMPATH='EXPORT'\"   (the new archive exported again)"
check "the export ends with status 0" run ../vexilo-export.log "$BIN/vexilo" "-BMPATH='EXPORT'"
differ=0
pictures=0
for f in ART/*; do
  name=$(basename "$f")
  [ "$name" = DATA.BAK ] && continue
  pictures=$((pictures + 1))
  same_files "$f" "EXPORT/$name" || { differ=$((differ + 1)); echo "   EXPORT/$name differs from ART/$name"; }
done
check "all $pictures exported files are identical to the drawn ones" [ "$differ" -eq 0 -a "$pictures" -gt 0 ]
cd ..
echo "   Look in $DEMO/SAMPLE: EGAGRAPH.VN4, EGAHEAD.VN4, EGADICT.VN4 (the archive the import built),"
echo "   ART/ (the pictures it was built from; open the BMP files in any paint program), EXPORT/"
echo "   (the same pictures exported from the archive)."
finish

# ---------------------------------------------------------------------------------------------
begin 2 "ZUNDER3: the sample MOX game's levels into the editor's files"
"$BIN/mox_sample" MOX >/dev/null
cd MOX
mkdir ORIGINAL
cp MOXY.EXE GAMEMAPS.MOX ORIGINAL/
echo "   The sample game: MOXY.EXE (a DOS program of ours with the game's map directory and"
echo "   dictionaries inside), GAMEMAPS.MOX (three packed levels), EGAGRAPH.MOX (the tiles)."
echo "   zunder3"
check "zunder3 extracts with status 0" run ../zunder3-extract.log "$BIN/zunder3"
for f in MAPTHEAD.MOX MAPTEMP.MOX EGAHEAD.MOX EGADICT.MOX GFXINFOE.MOX; do
  check "it wrote $f" [ -s "$f" ]
done
levels=()
for n in $(sed -n 's/^Decompressing level \([0-9]*\) \.\.\.$/\1/p' ../zunder3-extract.log); do levels+=("$n"); done
check "it extracted levels (${levels[*]:-none})" [ ${#levels[@]} -gt 0 ]
for n in "${levels[@]}"; do
  if "$BIN/qor5" --dump-map MOX "$n" >"ORIGINAL/LEVEL$n.TXT" 2>&1; then
    echo "   level $n: $(sed -n 's/^name: //p' "ORIGINAL/LEVEL$n.TXT"), $(sed -n 's/^width: //p' "ORIGINAL/LEVEL$n.TXT") x $(sed -n 's/^height: //p' "ORIGINAL/LEVEL$n.TXT") cells"
  else
    fail "qor5 --dump-map MOX $n: $(cat "ORIGINAL/LEVEL$n.TXT")"
  fi
done
cd ..
echo "   Look in $DEMO/MOX: MAPTHEAD.MOX and MAPTEMP.MOX (the levels, as QOR5 edits them),"
echo "   EGAHEAD.MOX, EGADICT.MOX, GFXINFOE.MOX (what QOR5 needs to show the tiles of EGAGRAPH.MOX);"
echo "   ORIGINAL/ keeps the game's own files and each level as qor5 --dump-map shows it."
step2_failed=$step_failed
finish

# ---------------------------------------------------------------------------------------------
begin 3 "QOR5: the project MOX edited, saved and compressed from an event script"
if [ "$step2_failed" -ne 0 ]; then
  fail "skipped: step 2 did not extract the levels"
else
  cd MOX
  cp "$TOOLS/demo/qor5-edit.txt" EDIT.TXT
  echo "   qor5 --script EDIT.TXT --shots SHOTS NOABOUT"
  check "the scripted run ends with status 0" run ../qor5-edit.log "$BIN/qor5" --script EDIT.TXT --shots SHOTS NOABOUT
  check "it ends with QOR5's farewell" contains ../qor5-edit.log "Thanks for using QOR5!"
  for shot in OPENED TILES MAP MENU; do check "it wrote SHOTS/$shot.png" [ -s "SHOTS/$shot.png" ]; done
  check "the tile screen was open" grep -q "^SELECT TILE" SHOTS/TILES.txt
  check "the File menu shows \"Torvicize Maps\"" grep -q "Torvicize Maps" SHOTS/MENU.txt
  check "Torvicize Maps asked to print the report" grep -q "Print report on lengths?" SHOTS/TORVICIZED.txt
  check "the report went into MAPLEN.TXT" grep -q "in MAPLEN.TXT" SHOTS/REPORT.txt
  for f in GAMEMAPS.MOX MTEMP.TMP MOXMHEAD.OBJ; do check "Torvicize Maps wrote $f" [ -s "$f" ]; done
  if [ -f MAPLEN.TXT ]; then
    tr -d '\f' <MAPLEN.TXT | awk '{ print "   > " $0 }'
    for n in "${levels[@]}"; do
      name=$(sed -n 's/^name: //p' "ORIGINAL/LEVEL$n.TXT")
      check "the report lists level $n" grep -q "^$n"$'\t'"$name" MAPLEN.TXT
    done
  else
    fail "no MAPLEN.TXT"
  fi
  # The batch command compresses the saved project the same way.
  mkdir BATCH
  cp MAPTHEAD.MOX MAPTEMP.MOX BATCH/
  # The programs a user gets (a build without the tests: ./kit demo's) never obey the tests'
  # fault-injection variables; the test build's programs do, for the kill tests.
  if grep -qxF "KIT_TESTS:BOOL=OFF" "$BIN/../CMakeCache.txt" 2>/dev/null; then
    (cd BATCH && KIT_STOP_AT_STEP=1 KIT_STEP_LOG="$DEMO/steps.log" "$BIN/qor5" --torvicize MOX >/dev/null 2>&1)
    check "qor5 --torvicize MOX ends, as it ignores KIT_STOP_AT_STEP and KIT_STEP_LOG" [ $? -eq 0 -a ! -e "$DEMO/steps.log" ]
  else
    (cd BATCH && "$BIN/qor5" --torvicize MOX >/dev/null 2>&1)
  fi
  check "GAMEMAPS.MOX is what qor5 --torvicize MOX writes" same_files GAMEMAPS.MOX BATCH/GAMEMAPS.MOX
  check "MTEMP.TMP is what qor5 --torvicize MOX writes" same_files MTEMP.TMP BATCH/MTEMP.TMP
  # The saved level 0 differs from the extracted one in the cells drawn and pasted, no others.
  if "$BIN/qor5" --dump-map MOX 0 >LEVEL0.TXT 2>&1; then
    echo "   The cells of level 0 the run changed (qor5 --dump-map MOX 0 against ORIGINAL/LEVEL0.TXT):"
    changed_cells ORIGINAL/LEVEL0.TXT LEVEL0.TXT | sed 's/^/   > /'
    check "they are the drawn and pasted cells tools/demo/qor5-edit.cells lists" \
      edited_as_expected ORIGINAL/LEVEL0.TXT LEVEL0.TXT
  else
    fail "qor5 --dump-map MOX 0: $(cat LEVEL0.TXT)"
  fi
  for n in "${levels[@]}"; do
    [ "$n" = 0 ] && continue
    "$BIN/qor5" --dump-map MOX "$n" >"LEVEL$n.TXT" 2>&1
    check "level $n, not edited, is as it was extracted" same_files "LEVEL$n.TXT" "ORIGINAL/LEVEL$n.TXT"
  done
  # Every level as a picture in the game's colours, drawn as the editor draws it; the README
  # shows level 0 as edited.
  echo "   qor5 --render-map MOX all PICTURES --planes BFI   (every level, as the editor shows it)"
  check "it ends with status 0" run ../qor5-render.log "$BIN/qor5" --render-map MOX all PICTURES --planes BFI
  for n in "${levels[@]}"; do
    file=$(awk -F'\t' -v n="$n" '$1 == n { print $5 }' PICTURES/index.txt 2>/dev/null)
    size=$(awk -F'\t' -v n="$n" '$1 == n { print $4 }' PICTURES/index.txt 2>/dev/null)
    check "PICTURES/index.txt lists level $n" [ -n "$file" ]
    check "netpbm reads PICTURES/$file as a picture of $size pixels" picture_size_is "PICTURES/$file" "$size"
  done
  echo "   qor5 --render-map MOX 0 LEVEL0.png   (the edited level 0, background and foreground)"
  check "it ends with status 0" run ../qor5-render0.log "$BIN/qor5" --render-map MOX 0 LEVEL0.png
  if [ -f "$TOOLS/../docs/qor5-render.png" ] && ! cmp -s <(pngtopam "$TOOLS/../docs/qor5-render.png") <(pngtopam LEVEL0.png); then
    echo "   note: docs/qor5-render.png is not this run's LEVEL0.png; tools/readme-shots.sh remakes the README's pictures"
  fi
  # The README shows some of these screenshots, twice their size; they should be this run's.
  for doc in "$TOOLS"/../docs/qor5-*.png; do
    [ -f "$doc" ] || continue
    [ "$(basename "$doc")" = qor5-render.png ] && continue
    shot=$(basename "$doc" .png)
    shot=SHOTS/$(echo "${shot#qor5-}" | tr a-z A-Z).png
    if [ ! -f "$shot" ] || ! cmp -s <(pngtopam "$doc") <(pngtopam "$shot" | pamscale -nomix 2); then
      echo "   note: docs/$(basename "$doc") is not this run's $shot; tools/readme-shots.sh remakes the README's pictures"
    fi
  done
  cd ..
  echo "   Look in $DEMO/MOX: SHOTS/ (OPENED.png and MAP.png the map view before and after, TILES.png"
  echo "   the tile screen, MENU.png the File menu, and the screen texts), MAPTHEAD.MOX and MAPTEMP.MOX"
  echo "   (saved; the old ones kept as .BAK), GAMEMAPS.MOX, MTEMP.TMP and MOXMHEAD.OBJ (the compressed"
  echo "   maps), MAPLEN.TXT (the report), PICTURES/ (every level as a PNG, with index.txt) and LEVEL0.png."
fi
step3_failed=$step_failed
finish

# ---------------------------------------------------------------------------------------------
begin 4 "ZUNDER3: the game's level files built back from the project"
if [ "$step2_failed" -ne 0 ]; then
  fail "skipped: step 2 did not extract the levels"
else
  cd MOX
  echo "   zunder3   (MAPTHEAD.MOX is there now, so it builds)"
  check "zunder3 builds with status 0" run ../zunder3-build.log "$BIN/zunder3"
  for f in GAMEMAPS.MOX MAPHEAD.MOX MAPDICT.MOX; do check "it wrote $f" [ -s "$f" ]; done
  # The game reads its map directory and dictionary from MOXY.EXE: a copy with the built ones
  # at their places, beside the built GAMEMAPS.MOX, is extracted again.
  mkdir ROUNDTRIP
  cp ORIGINAL/MOXY.EXE GAMEMAPS.MOX ROUNDTRIP/
  dd if=MAPHEAD.MOX of=ROUNDTRIP/MOXY.EXE bs=1 seek=149024 conv=notrunc status=none
  dd if=MAPDICT.MOX of=ROUNDTRIP/MOXY.EXE bs=1 seek=182204 count=1020 conv=notrunc status=none
  cd ROUNDTRIP
  check "the built files extract again" run ../../zunder3-roundtrip.log "$BIN/zunder3"
  for n in "${levels[@]}"; do
    "$BIN/qor5" --dump-map MOX "$n" >"LEVEL$n.TXT" 2>&1
    (cd .. && "$BIN/qor5" --dump-map MOX "$n" >"ROUNDTRIP/EDITED$n.TXT" 2>&1)
    check "level $n comes back as the project holds it" same_files "LEVEL$n.TXT" "EDITED$n.TXT"
  done
  check "level 0 differs from the game's original exactly in the edited cells" \
    edited_as_expected ../ORIGINAL/LEVEL0.TXT LEVEL0.TXT
  cd ../..
  echo "   Look in $DEMO/MOX: GAMEMAPS.MOX, MAPHEAD.MOX (the map directory, for MOXY.EXE at byte"
  echo "   149024) and MAPDICT.MOX (the dictionary, at byte 182204); ROUNDTRIP/ holds them extracted again."
fi
step4_failed=$step_failed
finish

# ---------------------------------------------------------------------------------------------
begin 5 "SPLICER: the sample game run in DOSBox, patched, one level redirected"
if [ "$step4_failed" -ne 0 ]; then
  fail "skipped: step 4 did not build the game's level files"
elif ! command -v dosbox >/dev/null; then
  fail "DOSBox is missing: ./kit installs the Debian package dosbox"
else
  cd MOX
  mkdir MODS
  cp "$TOOLS/demo/PATCH.PAT" MODS/PATCH.PAT
  printf 'Level 1 as the patch script sends it.\r\n' >MODS/ONE.BIN
  rm -f SEEN.TXT
  echo "   splicer MODS   (the script MODS/PATCH.PAT; DOSBox without a window)"
  check "splicer ends with status 0" run ../splicer.log env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$BIN/splicer" MODS
  if [ -f SEEN.TXT ]; then
    echo "   What MOXY.EXE saw (SEEN.TXT):"
    sed 's/^/   > /' SEEN.TXT
    check "the patched title" contains SEEN.TXT "title: MOXY sample game, patched by SPLICER"
    for n in "${levels[@]}"; do
      check "level $n's map header as ZUNDER3 built it (38 bytes, unpacked)" grep -q "^level $n: map header of 38 bytes at " SEEN.TXT
    done
    check "LEVEL01.MX3 redirected to MODS/ONE.BIN" contains SEEN.TXT "LEVEL01.MX3: Level 1 as the patch script sends it."
    check "LEVEL02.MX3, not redirected, is the game's own" contains SEEN.TXT "LEVEL02.MX3: $(head -n 1 LEVEL02.MX3 | tr -d '\r')"
  else
    fail "MOXY.EXE wrote no SEEN.TXT"
  fi
  cd ..
  echo "   Look in $DEMO/MOX: MODS/PATCH.PAT (the script), MODS/ONE.BIN, SEEN.TXT."
fi
finish

# ---------------------------------------------------------------------------------------------
begin 6 "QOR5: a released episode imported, edited, played again in DOSBox and restored"
if ! command -v dosbox >/dev/null; then
  fail "DOSBox is missing: ./kit installs the Debian package dosbox"
else
  "$BIN/released_sample" RELEASED >/dev/null
  cd RELEASED
  release=(VORN5E.EXE GAMEMAPS.VN5 EGAGRAPH.VN5)
  for f in "${release[@]}"; do check "released_sample wrote $f" [ -s "$f" ]; done
  mkdir ORIGINAL
  cp "${release[@]}" ORIGINAL/
  echo "   The sample episode as released: VORN5E.EXE (a DOS program of ours, with the map header"
  echo "   and the graphics header and dictionary inside), GAMEMAPS.VN5 (three levels), EGAGRAPH.VN5."
  echo "   qor5 --import-game VN5"
  check "the import ends with status 0" run ../released-import.log "$BIN/qor5" --import-game VN5
  check "it found the map header inside VORN5E.EXE" grep -q "map header from VORN5E.EXE at byte 48" ../released-import.log
  for f in MAPTHEAD.VN5 MAPTEMP.VN5 GFXINFOE.VN5 EGAHEAD.VN5 EGADICT.VN5 QORGAME.VN5; do check "it wrote $f" [ -s "$f" ]; done
  for f in "${release[@]}"; do check "it kept the game's own $f in RELEASE/" same_files "ORIGINAL/$f" "RELEASE/$f"; done
  "$BIN/qor5" --dump-map VN5 0 >ORIGINAL/LEVEL0.TXT 2>&1
  played_text ORIGINAL/LEVEL0.TXT VN5 0 >ORIGINAL/PLAYED.TXT
  "$BIN/qor5" --render-map VN5 0 ORIGINAL/LEVEL0.png >/dev/null 2>&1
  cp "$TOOLS/demo/released-edit.txt" EDIT.TXT
  echo "   qor5 --script EDIT.TXT --shots SHOTS NOABOUT VORN5E.EXE   (draws, saves, and Alt-L plays it)"
  check "the scripted run ends with status 0" \
    run ../released-edit.log env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$BIN/qor5" --script EDIT.TXT --shots SHOTS NOABOUT VORN5E.EXE
  check "it ends with QOR5's farewell" contains ../released-edit.log "Thanks for using QOR5!"
  check "it wrote SHOTS/EDITED.png" [ -s SHOTS/EDITED.png ]
  if "$BIN/qor5" --dump-map VN5 0 >LEVEL0.TXT 2>&1; then
    echo "   The cells of level 0 the run changed (qor5 --dump-map VN5 0 against ORIGINAL/LEVEL0.TXT):"
    changed_cells ORIGINAL/LEVEL0.TXT LEVEL0.TXT | sed 's/^/   > /'
    check "they are the drawn cells tools/demo/released-edit.cells lists" \
      cmp -s <(changed_cells ORIGINAL/LEVEL0.TXT LEVEL0.TXT) <(grep -v '^#' "$TOOLS/demo/released-edit.cells")
  else
    fail "qor5 --dump-map VN5 0: $(cat LEVEL0.TXT)"
  fi
  echo "   qor5 --render-map VN5 0 LEVEL0.png   (the edited level 0)"
  check "it ends with status 0" run ../released-render.log "$BIN/qor5" --render-map VN5 0 LEVEL0.png
  check "netpbm reads LEVEL0.png as a picture of 640x192 pixels" picture_size_is LEVEL0.png 640x192
  check "it shows the edit: it differs from ORIGINAL/LEVEL0.png, drawn before" different_pictures LEVEL0.png ORIGINAL/LEVEL0.png
  check "the launch wrote the new map header into VORN5E.EXE, and nothing else there" \
    changed_only_between ORIGINAL/VORN5E.EXE VORN5E.EXE 49 450
  check "and compressed the maps into GAMEMAPS.VN5" different_files ORIGINAL/GAMEMAPS.VN5 GAMEMAPS.VN5
  if [ -f PLAYED.TXT ]; then
    echo "   What VORN5E.EXE played in DOSBox (PLAYED.TXT):"
    tr -d '\r' <PLAYED.TXT | sed 's/^/   > /'
    check "the game read the edited level 0 through the header in its executable" \
      cmp -s PLAYED.TXT <(played_text LEVEL0.TXT VN5 0)
    check "which is not the level as released" different_files PLAYED.TXT ORIGINAL/PLAYED.TXT
  else
    fail "the game wrote no PLAYED.TXT"
  fi
  echo "   qor5 --restore-game VN5"
  check "the restore ends with status 0" run ../released-restore.log "$BIN/qor5" --restore-game VN5
  for f in "${release[@]}"; do check "$f is the released one again" same_files "ORIGINAL/$f" "$f"; done
  cd ..
  echo "   Look in $DEMO/RELEASED: the game's files, the project made of them (MAPTHEAD.VN5,"
  echo "   MAPTEMP.VN5, ..., QORGAME.VN5, the record of where the game keeps its map header),"
  echo "   RELEASE/ (the game's own files the import kept), SHOTS/EDITED.png (the edited map in the"
  echo "   editor), LEVEL0.png, PLAYED.TXT; ORIGINAL/ keeps the release as it came."
fi
finish

# ---------------------------------------------------------------------------------------------
echo
echo "== Summary ($((($(date +%s%N) - started) / 1000000)) ms; logs in $DEMO)"
status=0
for line in "${summary[@]}"; do
  echo "   $line"
  case $line in FAILED*) status=1 ;; esac
done
exit $status
