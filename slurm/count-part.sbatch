#!/bin/bash
# One part of a count for each task of a Slurm job array: task I of an array
# 1-M counts part I of M of the answers in the file `answers`, in the
# directory the job was submitted from, and its output, part-I.out, ends
# with that part's "Placements: N". Submit it with as many tasks as parts:
#
#   sbatch --array=1-16 slurm/count-part.sbatch
#
# and once every task has ended, add the parts up:
#
#   slurm/sum-parts.sh part-*.out
#
# Each task's threads are its CPUs (--cpus-per-task); CHESS_FIGURES names
# the program where it is not on the PATH.
#SBATCH --job-name=chess-count
#SBATCH --output=part-%a.out
set -euo pipefail
part=${SLURM_ARRAY_TASK_ID:?not a task of a job array}
parts=${SLURM_ARRAY_TASK_MAX:?not a task of a job array}
if [ "${SLURM_ARRAY_TASK_MIN:-1}" != 1 ]; then
  echo "count-part.sbatch: the array is to run from 1 to the number of parts" >&2
  exit 64
fi
exec "${CHESS_FIGURES:-chess-figures}" --count --part "$part/$parts" --jobs "${SLURM_CPUS_PER_TASK:-1}" <answers
