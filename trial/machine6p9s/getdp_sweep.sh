#!/bin/bash
# getdp_sweep.sh IA IB IC ANGLES...: getdp on the whole-machine section at each rotor angle
here=$(cd $(dirname $0); pwd)
ia=$1; ib=$2; ic=$3; il=${IL:-0}; shift 3
for a in "$@"; do
  m=/tmp/w181v/${MACHINE:-6p9s}fullmesh_$a; mkdir -p $m
  { [ -f $m/machine.msh ] && grep -q "^1 15 2 200" $m/machine.msh; } || (cd $here && /usr/bin/python3 mesh.py full $m 3 $a > /dev/null)
  d=/tmp/w181v/${MACHINE:-6p9s}gd_${ia}_${ib}_${ic}_${il}_$a; rm -rf $d; mkdir -p $d; cp $here/machine.pro $m/machine.msh $d/
  (cd $d && taskset -c 2-7 getdp machine.pro -msh machine.msh -setnumber IA $ia -setnumber IB $ib -setnumber IC $ic -setnumber IL $il -setnumber HS $( [ "${MACHINE:-6p9s}" = 6p9s ] && echo 8 || echo 6) -solve Magnetostatic -pos Figures > log 2>&1)
  echo "$a $(awk "{print \$NF}" $d/torque.txt) $(awk '{print $NF}' $d/psiA.txt) $(awk '{print $NF}' $d/psiB.txt) $(awk '{print $NF}' $d/psiC.txt)"
done
