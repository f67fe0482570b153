// Three unit cubes stacked along z (volumes 1, 2, 3 from the bottom), meshed into
// tetrahedra, with gmsh's physical groups: the bottom face as surface group 1 and the
// cubes as volume groups 10, 20 and 21. physical_groups.inp is gmsh's ABAQUS export:
//   gmsh -3 physical_groups.geo -format inp -o physical_groups.inp
SetFactory("Built-in");
h = 1;
Point(1) = {0, 0, 0, h}; Point(2) = {1, 0, 0, h}; Point(3) = {1, 1, 0, h}; Point(4) = {0, 1, 0, h};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
a[] = Extrude {0, 0, 1} { Surface{1}; };
b[] = Extrude {0, 0, 1} { Surface{a[0]}; };
c[] = Extrude {0, 0, 1} { Surface{b[0]}; };
Physical Surface(1) = {1};
Physical Volume(10) = {a[1]};
Physical Volume(20) = {b[1]};
Physical Volume(21) = {c[1]};
