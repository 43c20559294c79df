#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test, then builds the
# fuzz targets with clang and runs each once over its seed corpus (the plug-in life's also checks
# that each seed still lives its case).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  if [ "$name" = fuzz_plugin_life ]; then
    # Its run over the corpus also checks that each seed still lives the case it is kept for.
    echo "fuzz: $name over $(ls "$corpus" | wc -l) seed(s), each living its case"
    bash fuzz/check_plugin_life_seeds.sh "$target"
    continue
  fi
  if [ -d "$corpus" ] && [ -n "$(ls -A "$corpus")" ]; then
    echo "fuzz: $name over $(ls "$corpus" | wc -l) seed(s)"
    "$target" -runs=0 "$corpus"/* >/dev/null 2>"build/fuzz/$name.log" || {
      cat "build/fuzz/$name.log"
      echo "fuzz target $name failed on its corpus"
      exit 1
    }
  fi
done

ctest --preset asan -j "$jobs"
