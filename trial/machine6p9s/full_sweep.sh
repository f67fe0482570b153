#!/bin/bash
# full_sweep.sh NPROC METIS IA IB IC ANGLES...: whole-machine runs at each rotor angle
here=$(cd $(dirname $0); pwd)
np=$1; metis=$2; ia=$3; ib=$4; ic=$5; shift 5
for a in "$@"; do
  m=/tmp/w181v/${MACHINE:-6p9s}fullmesh_$a; mkdir -p $m
  [ -f $m/pre_geom ] || (cd $here && /usr/bin/python3 mesh.py full $m 3 $a > /dev/null)
  d=/tmp/w181v/${MACHINE:-6p9s}full_${np}_${metis}_${ia}_${ib}_${ic}_$a
  $here/run.sh $d $np $m full $np $metis 1 $a $ia $ib $ic > /dev/null
  echo "$a $(/usr/bin/python3 $here/figures.py $d | cut -d' ' -f2-)"
done
