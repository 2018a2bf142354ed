#!/bin/bash
# The whole count from the outputs of its parts, each ending with
# "Placements: N", added exactly however large (bc). A part whose output has
# no such line (it failed, or has not ended) is named, and nothing is added.
set -euo pipefail
if (($# == 0)); then
  echo "usage: sum-parts.sh PART-OUTPUT..." >&2
  exit 64
fi
counts=()
for output in "$@"; do
  last=$(tail -n 1 -- "$output")
  if [[ ! $last =~ ^Placements:\ ([0-9]+)$ ]]; then
    echo "sum-parts.sh: $output ends with no count of placements" >&2
    exit 1
  fi
  counts+=("${BASH_REMATCH[1]}")
done
# bc breaks long numbers over lines with a backslash; BC_LINE_LENGTH=0 keeps one.
(IFS=+; echo "${counts[*]}") | BC_LINE_LENGTH=0 bc
