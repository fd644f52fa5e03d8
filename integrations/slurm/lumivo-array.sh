#!/bin/sh
# A Slurm job array that enhances every photo of photos.txt: each task takes
# one shard of the list (numbered from 0, as the array's tasks are), so the
# list needs no splitting and no task waits for another. Submit it from the
# folder that holds photos.txt and out/ (on a file system every node shares):
#   sbatch integrations/slurm/lumivo-array.sh
# A task that failed or a job that was stopped is simply submitted again:
# --skip-existing passes over the photos already written.
#SBATCH --job-name=lumivo
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#SBATCH --mem=16G
#SBATCH --output=lumivo-%A_%a.log
exec lumivo-cli --files-from photos.txt \
    --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
    -j "${SLURM_CPUS_PER_TASK:-1}" --skip-existing -d out \
    --report "report-$SLURM_ARRAY_TASK_ID.jsonl"
