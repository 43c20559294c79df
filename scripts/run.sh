#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts Tavrel on the sample level-editor folder.
# Extra arguments are passed to Tavrel.
#
# The sample runs in a work folder of its own, build/default/sample/: "trle" is a copy of
# data/sample_trle (edit it freely; delete the work folder to start over) and "program" is the
# program folder of the sample run (TAVREL_PROGRAM_FOLDER), which holds the settings naming that
# copy, links to the five programs and the files the programs carry, and empty stand-ins for the
# engine files, so that nothing of a real installation is touched or replaced.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

bin="$root/build/default/bin"
work="$root/build/default/sample"
trle="$work/trle"
program="$work/program"

if [ ! -d "$trle" ]; then
  mkdir -p "$work"
  cp -r "$root/data/sample_trle" "$trle"
fi

mkdir -p "$program/zarnak"
# The programs and the files they carry (help files ...), kept current with the build.
for exe in tavrel kelbrin dunmoral pennick sorvane; do
  ln -sfn "$bin/$exe" "$program/$exe"
done
find "$bin" -maxdepth 1 -type f ! -perm -u+x ! -name ObjImages.od -exec cp -p {} "$program/" \;
# The starter object catalogue, once: the user's changes to it are kept.
[ -e "$program/ObjImages.od" ] || cp -p "$bin/ObjImages.od" "$program/"
[ -e "$program/ObjImages" ] || cp -rp "$bin/ObjImages" "$program/"
# Engine files: empty stand-ins, and the sample's own objects.h.
for f in tomb4.exe Brindlow.exe qvlt.exe Morvesk.dll; do
  [ -e "$program/zarnak/$f" ] || : > "$program/zarnak/$f"
done
[ -e "$program/zarnak/Objects.h" ] || cp -p "$trle/objects.h" "$program/zarnak/Objects.h"

# First run: settings that name the sample folder (the head of tavrel_settings.bin: the folder
# count, eleven folder slots, the current folder and its index; Tavrel completes the rest).
if [ ! -e "$program/tavrel_settings.bin" ]; then
  if [ ${#trle} -gt 255 ]; then
    echo "The sample folder's path is longer than 255 characters: $trle" >&2
    exit 1
  fi
  {
    printf '\001\000\000\000'
    printf '%-256s' "$trle"
    for _ in 1 2 3 4 5 6 7 8 9 10; do printf '%256s' ''; done
    printf '%-256s' "$trle"
    printf '\000\000\000\000'
  } > "$program/tavrel_settings.bin"
fi

export TAVREL_PROGRAM_FOLDER="$program"
exec "$bin/tavrel" "$@"
