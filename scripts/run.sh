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
# The sample's tomb4.exe is built (a stand-in with an icon for the icon replacer); the copy gets
# it while its own is still the empty placeholder of the source tree.
if [ ! -s "$trle/tomb4.exe" ]; then
  cp "$root/build/default/sample_trle/tomb4.exe" "$trle/tomb4.exe"
fi

. "$root/scripts/program-folder.sh"
prepare_program_folder "$bin" "$program" "$trle"

export TAVREL_PROGRAM_FOLDER="$program"
exec "$bin/tavrel" "$@"
