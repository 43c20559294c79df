#!/usr/bin/env bash
# Each seed of the plug-in life corpus still lives the case it was kept for. The target, run once
# over the corpus with FUZZ_PLUGIN_LIFE_SHOW set, prints each life's plan, then, as it lives it,
# only what happened: each step as it came to be, what the user did, each question shown and its
# answer, each file written, renamed, kept or removed (a life of the user's links, and the three
# plug-ins' life, also on one line, closed by a full stop); each seed's print of the life as lived
# must hold every text that its line of fuzz/plugin_life_seeds.txt gives (tab-separated after the
# seed's name), and every seed has a line. The texts are ones that only the seed's case prints, not
# step headings that any life with those steps prints: a seed swapped for another input fails.
# Usage: fuzz/check_plugin_life_seeds.sh [the fuzz_plugin_life binary]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-build/fuzz/fuzz/fuzz_plugin_life}
table=fuzz/plugin_life_seeds.txt
corpus=fuzz/corpus/plugin_life
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! FUZZ_PLUGIN_LIFE_SHOW=1 "$target" -runs=0 "$corpus"/* >"$out/all" 2>&1; then
  tail -n 40 "$out/all"
  echo "fuzz_plugin_life failed on its corpus"
  exit 1
fi
# One file per seed: what its run printed while its lives were lived, from its "Running:" line to
# the next. What a life was planned to be, which the target prints before it lives it, is left out:
# a seed lives its case only where the life shows it as it happens.
awk -v dir="$out" '/^Running: / { n = $2; sub(".*/", "", n); file = dir "/seed." n; planned = 0; next }
                   /^plugin_life: planned$/ { planned = 1; next }
                   /^plugin_life: lived$/ { planned = 0; next }
                   file && !planned { print > file }' "$out/all"

status=0
while IFS=$'\t' read -r seed texts; do
  [[ -z "$seed" || "$seed" == \#* ]] && continue
  if [[ ! -f "$corpus/$seed" ]]; then
    echo "$seed: listed in $table, but not in $corpus"
    status=1
    continue
  fi
  IFS=$'\t' read -r -a wanted <<<"$texts"
  for text in "${wanted[@]}"; do
    # A text marked "(root) " comes only where the superuser lives the life: only it can give a file
    # to another user.
    if [[ "$text" == "(root) "* ]]; then
      [[ $EUID -eq 0 ]] || continue
      text=${text#"(root) "}
    fi
    if ! grep -qF -- "$text" "$out/seed.$seed"; then
      echo "$seed: its life no longer reaches its case: nothing says \"$text\""
      status=1
    fi
  done
done <"$table"
for seed in "$corpus"/*; do
  name=$(basename "$seed")
  if ! grep -q "^$name"$'\t' "$table"; then
    echo "$name: no line in $table says what case it is kept for"
    status=1
  fi
done
exit $status
