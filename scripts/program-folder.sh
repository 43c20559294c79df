# Sourced by scripts/run.sh and bench/compare-with-tools.sh.
#
# prepare_program_folder <bin> <program> <trle>: makes <program> a program folder for the
# programs built in <bin> (TAVREL_PROGRAM_FOLDER) that names the level-editor folder <trle>.
# It holds what the build put beside the programs for them to use, as the build lists it in
# program_folder.txt beside <bin> (the `programs` target builds it all): links to the programs
# and helper programs, copies of the data files. Never settings or logs that a user's own run
# left in <bin>, and no engine-file stand-ins: nothing of a real installation can be replaced.
prepare_program_folder() {
  local bin=$1 program=$2 trle=$3
  local list kind name
  list="$(dirname "$bin")/program_folder.txt"
  if [ ! -f "$list" ]; then
    echo "No list of the program folder's files: $list (configure the build first)" >&2
    return 1
  fi
  local kinds=() names=() missing=()
  while IFS=' ' read -r kind name; do
    [ -n "$name" ] || continue
    case $kind in
      program | file | starter) ;;
      *)
        echo "Unknown kind of entry in $list: $kind $name" >&2
        return 1
        ;;
    esac
    kinds+=("$kind")
    names+=("$name")
    [ -e "$bin/$name" ] || missing+=("$name")
  done < "$list"
  # Checked before anything changes: a set-up is complete or not made.
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Not built yet in $bin (build the programs target): ${missing[*]}" >&2
    return 1
  fi
  # Tavrel holds paths in its code page, Windows-1252, as its folder picker gives them: the path
  # is written in those bytes, so that Tavrel finds the folder again. A name that the code page
  # cannot spell would name no folder.
  local path length
  if ! path=$(printf '%s' "$trle" | iconv -f UTF-8 -t CP1252 2>/dev/null); then
    echo "The level-editor folder's path has characters outside Windows-1252, which Tavrel cannot name: $trle" >&2
    return 1
  fi
  length=$(printf '%s' "$path" | wc -c)
  if [ "$length" -gt 255 ]; then
    echo "The level-editor folder's path is longer than 255 characters: $trle" >&2
    return 1
  fi

  mkdir -p "$program"
  local i
  for i in "${!names[@]}"; do
    name=${names[$i]}
    case ${kinds[$i]} in
      program) ln -sfn "$bin/$name" "$program/$name" ;;
      # Data the programs change: copied once, the user's changes are kept.
      starter) [ -e "$program/$name" ] || cp -rp "$bin/$name" "$program/" ;;
      # Never written through a link left in the program folder.
      file) cp -rp --remove-destination "$bin/$name" "$program/" ;;
    esac
  done
  # Earlier versions of this script left empty engine-file stand-ins here: never keep those.
  if [ -d "$program/zarnak" ]; then
    find "$program/zarnak" -maxdepth 1 -type f -empty -delete
  fi

  # A folder slot of the settings: the path padded with blanks to 256 bytes.
  local slot
  slot=$(printf '%s' "$path"; printf '%*s' $((256 - length)) '')

  # Settings that name another level-editor folder (copied here by earlier versions of this
  # script, or written by them in another code page) are replaced.
  if [ -e "$program/tavrel_settings.bin" ] &&
     [ "$(head -c 260 "$program/tavrel_settings.bin" | tail -c 256)" != "$slot" ]; then
    rm -f "$program/tavrel_settings.bin"
  fi

  # First run: settings that name the folder (the head of tavrel_settings.bin: the folder
  # count, eleven folder slots, the current folder and its index; Tavrel completes the rest).
  if [ ! -e "$program/tavrel_settings.bin" ]; then
    {
      printf '\001\000\000\000'
      printf '%s' "$slot"
      for _ in 1 2 3 4 5 6 7 8 9 10; do printf '%256s' ''; done
      printf '%s' "$slot"
      printf '\000\000\000\000'
    } > "$program/tavrel_settings.bin"
  fi
}
