# Sourced by scripts/run.sh and bench/compare-with-tools.sh.
#
# prepare_program_folder <bin> <program> <trle>: makes <program> a program folder for the
# programs built in <bin> (TAVREL_PROGRAM_FOLDER) that names the level-editor folder <trle>:
# links to the five programs and copies, by name, of the data files the build put beside them
# (help files, pictures, tables), never settings or logs that a user's own run left in <bin>.
# No engine-file stand-ins: nothing of a real installation can be replaced by them.
prepare_program_folder() {
  local bin=$1 program=$2 trle=$3
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$program"
  for exe in tavrel kelbrin dunmoral pennick sorvane; do
    ln -sfn "$bin/$exe" "$program/$exe"
  done
  local data name
  for data in "$root"/data/*; do
    name=$(basename "$data")
    [ "$name" = sample_trle ] && continue
    # The starter object catalogue only once: the user's changes to it are kept.
    case $name in ObjImages | ObjImages.od) [ -e "$program/$name" ] && continue ;; esac
    if [ -f "$data" ] && [ -f "$bin/$name" ]; then
      cp -p "$bin/$name" "$program/$name"
    elif [ -d "$data" ] && [ -d "$bin/$name" ]; then
      cp -rp "$bin/$name" "$program/"
    fi
  done
  # Data the build makes from a table of data/.
  for name in setfont.bin; do
    if [ -f "$bin/$name" ]; then cp -p "$bin/$name" "$program/$name"; fi
  done
  # Earlier versions of this script left empty engine-file stand-ins here: never keep those.
  if [ -d "$program/zarnak" ]; then
    find "$program/zarnak" -maxdepth 1 -type f -empty -delete
  fi

  # Settings that name another level-editor folder (copied here by earlier versions of this
  # script) are replaced.
  if [ -e "$program/tavrel_settings.bin" ] &&
     [ "$(head -c $((4 + ${#trle})) "$program/tavrel_settings.bin" | tail -c ${#trle})" != "$trle" ]; then
    rm -f "$program/tavrel_settings.bin"
  fi

  # First run: settings that name the folder (the head of tavrel_settings.bin: the folder
  # count, eleven folder slots, the current folder and its index; Tavrel completes the rest).
  if [ ! -e "$program/tavrel_settings.bin" ]; then
    if [ ${#trle} -gt 255 ]; then
      echo "The level-editor folder's path is longer than 255 characters: $trle" >&2
      return 1
    fi
    {
      printf '\001\000\000\000'
      printf '%-256s' "$trle"
      for _ in 1 2 3 4 5 6 7 8 9 10; do printf '%256s' ''; done
      printf '%-256s' "$trle"
      printf '\000\000\000\000'
    } > "$program/tavrel_settings.bin"
  fi
}
