#!/usr/bin/env bash
# Times three pieces of work as a user runs them, each whole process next to the standard tool
# that does the same work on the same input, in the same run, and prints the median of each
# and their ratio (ours / standard; 1.00x means as fast). Run by hand, not in CI:
#
#   bash bench/compare-with-tools.sh [runs]      (default 7 runs of each)
#
# It builds the default preset (release with debug info), writes the inputs with our own
# deterministic generator (bench_inputs) into a temporary folder, and removes it at the end.
#   1. the command-line build of a 100-level project (50 include files, 5 languages of 5,000
#      strings, about 6 MB) against the command-line build of the sample project plus reading
#      the generated project's files (cat);
#   2. Pennick's compare of two 100,000-line documents (100 scattered changed lines) with CR LF
#      line ends, the suite's own text form, against GNU diff on the same two files and on
#      copies of them with LF line ends (diff's own form; Pennick's compare cuts lines at
#      CR LF only, so it is timed on the CR LF pair alone);
#   3. Pennick's find in files over 50,000 text files in nested folders (about 200 MB), ".txt"
#      without regard to case, against grep -rilF (C locale, its fastest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}

cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j 3 --target programs bench_inputs pennick_engines >/dev/null
bin="$root/build/default/bin"
benchbin="$root/build/default/bench/bin"

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-with-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Writing the inputs into $work ..."
cp -r "$root/data/sample_trle" "$work/sample"
cp -r "$root/data/sample_trle" "$work/project"
rm -rf "$work/project/script"
"$benchbin/bench_inputs" project "$work/project"
"$benchbin/bench_inputs" documents "$work/documents"
"$benchbin/bench_inputs" tree "$work/tree"

. "$root/scripts/program-folder.sh"
prepare_program_folder "$bin" "$work/program_sample" "$work/sample"
prepare_program_folder "$bin" "$work/program_project" "$work/project"
mapfile -t project_files < <(find "$work/project" -type f | sort)

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

# One run of the command, its output thrown away: "<elapsed> <user + system CPU>", in
# microseconds. On a machine shared with other work the CPU time is the steadier figure.
measure() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>"$work/time" || true
  awk '{printf "%d %d\n", $1 * 1000000, ($2 + $3) * 1000000}' "$work/time"
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'
}

build_sample() { TAVREL_PROGRAM_FOLDER="$work/program_sample" "$bin/tavrel" "$work/sample/script/script.txt" -NoMsgBox -NoWait -Log; }
build_project() { TAVREL_PROGRAM_FOLDER="$work/program_project" "$bin/tavrel" "$work/project/script/script.txt" -NoMsgBox -NoWait -Log; }
read_project() { cat "${project_files[@]}"; }
compare_engine() { "$benchbin/pennick_engines" compare "$work/documents/mine.txt" "$work/documents/other.txt"; }
compare_tool() { diff "$work/documents/mine.txt" "$work/documents/other.txt"; }
compare_tool_lf() { diff "$work/documents/mine-lf.txt" "$work/documents/other-lf.txt"; }
find_engine() { "$benchbin/pennick_engines" find "$work/tree" .txt quarrelwick; }
find_tool() { LC_ALL=C grep -rilF quarrelwick --include='*.txt' --include='*.TXT' "$work/tree"; }

# The work must be the same before it is timed.
build_project >/dev/null 2>&1
grep -q "Completed compilation" "$work/project/LastCompilerLog.txt" || { echo "the 100-level build failed" >&2; exit 1; }
changed=$(compare_engine | grep -c '^mark ')
if [ "$changed" != "$(compare_tool | grep -c '^<')" ] || [ "$changed" != "$(compare_tool_lf | grep -c '^<')" ]; then
  echo "compare and diff disagree on the changed lines" >&2
  exit 1
fi
cmp -s <(find_engine | sort) <(find_tool | sort) || { echo "find and grep disagree" >&2; exit 1; }

declare -A wall cpu
for _ in $(seq "$runs"); do
  # Interleaved, so that a busy moment of the machine falls on both sides alike.
  for task in build_sample read_project build_project compare_engine compare_tool compare_tool_lf find_engine \
    find_tool; do
    read -r w c < <(measure "$task")
    wall[$task]+="$w "
    cpu[$task]+="$c "
  done
done
for task in "${!wall[@]}"; do
  # shellcheck disable=SC2086
  wall[$task]=$(median ${wall[$task]})
  # shellcheck disable=SC2086
  cpu[$task]=$(median ${cpu[$task]})
done

ms() { awk -v us="$1" 'BEGIN {printf "%.0f ms", us / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2fx", a / b}'; }
row() { # what, ours, standard tool's name, its parts ...
  local what=$1 ours=$2 tool=$3
  shift 3
  local figures=("$@") w=0 c=0 part
  for part in "${figures[@]}"; do
    w=$((w + ${wall[$part]%.*}))
    c=$((c + ${cpu[$part]%.*}))
  done
  printf '%-32s %9s %9s   %-36s %9s %9s   %6s %6s\n' "$what" "$(ms "${wall[$ours]}")" "$(ms "${cpu[$ours]}")" \
    "$tool" "$(ms "$w")" "$(ms "$c")" "$(ratio "${wall[$ours]}" "$w")" "$(ratio "${cpu[$ours]}" "$c")"
}

echo
echo "Medians of $runs runs, $(date -u +%Y-%m-%d), $(nproc) cores; elapsed and CPU (user + system) time"
printf '%-32s %9s %9s   %-36s %9s %9s   %6s %6s\n' "work" "elapsed" "CPU" "standard tool" "elapsed" "CPU" \
  "ratio" "(CPU)"
row "command-line build, 100 levels" build_project \
  "sample build $(ms "${wall[build_sample]}") + cat $(ms "${wall[read_project]}")" build_sample read_project
row "compare, 2 x 100,000 lines" compare_engine "diff, the same CR LF files" compare_tool
row "compare, 2 x 100,000 lines" compare_engine "diff, LF copies" compare_tool_lf
row "find in files, 50,000 files" find_engine "grep -rilF" find_tool
