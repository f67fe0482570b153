#!/bin/bash
# run.sh DIR NPROC MODE...: sets up DIR (process 0) and DIR1.. (others) from $MESHDIR and runs vorix
set -e
dir=$1; np=$2; meshdir=$3; shift 3
rm -rf $dir; mkdir -p $dir
/usr/bin/python3 $(dirname $0)/make_input.py "$@" > $dir/input
cp $meshdir/pre_geom $dir/; [ -f $meshdir/rotor_mesh ] && cp $meshdir/rotor_mesh* $dir/ || true
for k in $(seq 1 $((np-1))); do rm -rf $dir$k; mkdir -p $dir$k; cp $dir/input $dir$k/; [ -f $meshdir/rotor_mesh ] && cp $meshdir/rotor_mesh* $dir$k/ || true; done
cd $dir && taskset -c 2-7 mpiexec.mpich -n $np /work/wt/w181v/build/vorix > term.log 2>&1; echo "rc $?"
