// A box of 1 x 2 x 1.5 (every corner and face coordinate exact in eight columns):
// kind 0 tetrahedra, 1 hexahedra, 2 prisms. One volume, saved alone.
SetFactory("Built-in");
DefineConstant[ kind = 0 ];
lc = 0.5;
Point(1) = {0, 0, 0, lc};
Point(2) = {1, 0, 0, lc};
Point(3) = {1, 2, 0, lc};
Point(4) = {0, 2, 0, lc};
Line(1) = {1, 2};
Line(2) = {2, 3};
Line(3) = {3, 4};
Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
If (kind == 1)
  Transfinite Curve{1, 3} = 3;
  Transfinite Curve{2, 4} = 5;
  Transfinite Surface{1};
  Recombine Surface{1};
  Extrude {0, 0, 1.5} { Surface{1}; Layers{3}; Recombine; }
ElseIf (kind == 2)
  Extrude {0, 0, 1.5} { Surface{1}; Layers{3}; Recombine; }
Else
  Extrude {0, 0, 1.5} { Surface{1}; }
EndIf
Physical Volume(1) = {1};
