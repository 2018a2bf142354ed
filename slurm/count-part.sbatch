#!/bin/bash
# One part of a count for each task of a Slurm job array: task I of an array
# 1-M counts part I of M of the answers in the file `answers`, in the
# directory the job was submitted from, and its output, part-I.out, ends
# with the line that names that part and its "Placements: N". Submit it,
# from a directory the nodes share, with as many tasks as parts, and wait
# for all of them:
#
#   sbatch --wait --array=1-16 slurm/count-part.sbatch
#
# then add the parts up, the program checking that they are all there:
#
#   chess-figures --sum part-*.out
#
# Each task's threads are its CPUs (--cpus-per-task); CHESS_FIGURES names
# the program where it is not on the PATH (sbatch hands the variable on).
#SBATCH --job-name=chess-count
#SBATCH --output=part-%a.out
set -euo pipefail
part=${SLURM_ARRAY_TASK_ID:?not a task of a job array}
parts=${SLURM_ARRAY_TASK_MAX:?not a task of a job array}
if [ "${SLURM_ARRAY_TASK_MIN:-1}" != 1 ] || [ "${SLURM_ARRAY_TASK_STEP:-1}" != 1 ]; then
  echo "count-part.sbatch: the array is to run from 1 to the number of parts, every one" >&2
  exit 64
fi
exec "${CHESS_FIGURES:-chess-figures}" --count --part "$part/$parts" --jobs "${SLURM_CPUS_PER_TASK:-1}" <answers
