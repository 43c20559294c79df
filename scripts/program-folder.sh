# Sourced by scripts/run.sh and bench/compare-with-tools.sh.
#
# prepare_program_folder <bin> <program> <trle>: makes <program> a program folder for the
# programs built in <bin> (TAVREL_PROGRAM_FOLDER) that names the level-editor folder <trle>:
# links to the five programs and the files the programs carry, empty stand-ins for the engine
# files and the folder's own objects.h, so that nothing of a real installation is touched or
# replaced. Settings are written on the first run only.
prepare_program_folder() {
  local bin=$1 program=$2 trle=$3
  mkdir -p "$program/zarnak"
  # The programs and the files they carry (help files ...), kept current with the build.
  for exe in tavrel kelbrin dunmoral pennick sorvane; do
    ln -sfn "$bin/$exe" "$program/$exe"
  done
  find "$bin" -maxdepth 1 -type f ! -perm -u+x -exec cp -p {} "$program/" \;
  # Engine files: empty stand-ins, and the folder's own objects.h.
  for f in tomb4.exe Brindlow.exe qvlt.exe Morvesk.dll; do
    [ -e "$program/zarnak/$f" ] || : > "$program/zarnak/$f"
  done
  [ -e "$program/zarnak/Objects.h" ] || cp -p "$trle/objects.h" "$program/zarnak/Objects.h"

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
