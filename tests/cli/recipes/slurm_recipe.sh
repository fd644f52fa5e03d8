#!/bin/sh
# Starts a one-node Slurm cluster of its own (munged, slurmctld and slurmd on
# private sockets, ports and folders; nothing of the system's configuration
# is used or changed), submits integrations/slurm/lumivo-array.sh as a job
# array of 4 tasks on a handful of photos, and checks that the shards wrote
# and reported every photo once. Needs root (the daemons run as root) and the
# slurm-wlm and munge packages; exits with 77 (skipped) without them.
# Usage: slurm_recipe.sh LUMIVO_CLI ARRAY_SCRIPT
set -eu
cli=$(realpath "$1")
script=$(realpath "$2")
if [ "$(id -u)" -ne 0 ] || ! command -v slurmctld >/dev/null || ! command -v munged >/dev/null; then
    echo "slurm recipe: skipped (needs root, slurm-wlm and munge)"
    exit 77
fi
work=$(mktemp -d)
stop() {
    for pidfile in "$work/slurmd.pid" "$work/slurmctld.pid" "$work/munge/munged.pid"; do
        [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    done
    sleep 1
    rm -rf "$work"
}
trap stop EXIT
fail() {
    echo "slurm recipe: $*" >&2
    for log in "$work"/log/*.log; do
        echo "--- $log" >&2
        tail -20 "$log" >&2
    done
    exit 1
}
cd "$work"
mkdir -m 700 munge
mkdir -m 755 log ctld d job
chmod 755 "$work"
mungekey --create --force --keyfile="$work/munge/munge.key"
munged --force --socket="$work/munge/sock" --key-file="$work/munge/munge.key" \
    --log-file="$work/log/munged.log" --pid-file="$work/munge/munged.pid" \
    --seed-file="$work/munge/seed"

node=$(hostname -s)
port=$((20000 + $$ % 20000))
cat >slurm.conf <<CONF
ClusterName=lumivotest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/sock
CredType=cred/munge
StateSaveLocation=$work/ctld
SlurmdSpoolDir=$work/d
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=lumivo Nodes=ALL Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF="$work/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
tries=0
until sinfo -h -o %T 2>/dev/null | grep -q idle; do
    tries=$((tries + 1))
    [ "$tries" -le 60 ] || fail "the node did not come up within a minute"
    sleep 1
done

# The photos and their list, as the script expects them.
cd job
mkdir photos out
for name in a b c d e f g; do
    { printf 'P6\n8 8\n255\n'; head -c 192 /dev/urandom; } >tmp.ppm
    cjpeg tmp.ppm >"photos/$name.jpg"
done
rm tmp.ppm
find photos -name '*.jpg' >photos.txt

# The script as written, with the array and the resources this one small
# node has (options on the command line override the script's #SBATCH lines).
PATH="$(dirname "$cli"):$PATH" timeout 120 \
    sbatch --wait --array=0-3 --cpus-per-task=1 --mem=0 --chdir="$work/job" "$script" ||
    fail "the job array failed: $(cat lumivo-*.log 2>/dev/null)"

for name in a b c d e f g; do
    size=$(djpeg -pnm "out/$name.jpg" | head -c 20 | sed -n 2p)
    [ "$size" = "8 8" ] || fail "out/$name.jpg is missing or does not decode"
done
[ "$(ls report-*.jsonl | wc -l)" -ge 1 ] || fail "no report"
[ "$(cat report-*.jsonl | grep -c '"status":"ok"')" -eq 7 ] ||
    fail "the shards did not report 7 photos written: $(cat report-*.jsonl)"
[ "$(cat report-*.jsonl | sed 's/"output".*//' | sort -u | wc -l)" -eq 7 ] ||
    fail "a photo was processed by two shards"
echo "slurm recipe: ok"
