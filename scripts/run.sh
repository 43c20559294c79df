#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts Tavrel on the sample level-editor folder.
# Extra arguments are passed to Tavrel.
#
# The sample runs in a work folder of its own, build/default/sample/: "trle" is a copy of
# data/sample_trle (edit it freely; delete the work folder to start over) and "program" is the
# program folder of the sample run (TAVREL_PROGRAM_FOLDER), which holds the settings naming that
# copy, links to the programs and helper programs and copies of the data files the build put
# beside them (scripts/program-folder.sh). Nothing else of build/default/bin comes along (a start
# of build/default/bin/tavrel leaves its own settings and logs there), and there are no engine
# files, so that nothing of a real installation is touched or replaced.
#
# Only what the programs need is built (the `programs` target); the tests and benchmarks are built
# by scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target programs

bin="$root/build/default/bin"
work="$root/build/default/sample"
trle="$work/trle"
program="$work/program"

sample="$root/data/sample_trle"
# The copy lists the sample's files it has received (.sample_files). Files the sample gains later
# come into an existing copy at the next start; what the user changed, renamed or deleted in the
# copy stays as it is.
had="$trle/.sample_files"
if [ ! -d "$trle" ]; then
  mkdir -p "$work"
  cp -r "$sample" "$trle"
  (cd "$sample" && find . -type f | sort) > "$had"
elif [ ! -f "$had" ]; then
  (cd "$trle" && find . -type f ! -name .sample_files | sort) > "$had"
fi
(cd "$sample" && find . -type f | sort) | while IFS= read -r file; do
  if ! grep -qxF -- "$file" "$had"; then
    mkdir -p "$(dirname "$trle/$file")"
    cp -n "$sample/$file" "$trle/$file"
    printf '%s\n' "$file" >> "$had"
  fi
done
# The sample's tomb4.exe is built (a stand-in with an icon for the icon replacer); the copy gets
# it while its own is still the empty placeholder of the source tree.
if [ ! -s "$trle/tomb4.exe" ]; then
  cp "$root/build/default/sample_trle/tomb4.exe" "$trle/tomb4.exe"
fi

. "$root/scripts/program-folder.sh"
prepare_program_folder "$bin" "$program" "$trle"

export TAVREL_PROGRAM_FOLDER="$program"
exec "$bin/tavrel" "$@"
