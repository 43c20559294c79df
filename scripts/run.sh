#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts Tavrel on the sample level-editor folder.
# Extra arguments are passed to Tavrel.
#
# The sample runs in a work folder of its own, build/default/sample/: "trle" is a copy of
# data/sample_trle (edit it freely; delete the work folder to start over) and "program" is the
# program folder of the sample run (TAVREL_PROGRAM_FOLDER), which holds the settings naming that
# copy, links to the five programs and the program's data files, copied by name. Nothing else of
# build/default/bin comes along (a start of build/default/bin/tavrel leaves its own settings and
# logs there), and there are no engine files, so that nothing of a real installation is touched
# or replaced.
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

mkdir -p "$program"
# The programs and the files they carry (the help files), kept current with the build.
for exe in tavrel kelbrin dunmoral pennick sorvane; do
  ln -sfn "$bin/$exe" "$program/$exe"
done
for data in "$root"/data/help_*.txt; do
  name=$(basename "$data")
  if [ -e "$bin/$name" ]; then cp -p "$bin/$name" "$program/$name"; fi
done
# Earlier versions of this script left empty engine-file stand-ins here: never copy those.
if [ -d "$program/zarnak" ]; then
  find "$program/zarnak" -maxdepth 1 -type f -empty -delete
fi

# Settings that name anything but the sample folder (copied here by earlier versions of this
# script) are replaced.
if [ -e "$program/tavrel_settings.bin" ] &&
   [ "$(head -c $((4 + ${#trle})) "$program/tavrel_settings.bin" | tail -c ${#trle})" != "$trle" ]; then
  rm -f "$program/tavrel_settings.bin"
fi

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
