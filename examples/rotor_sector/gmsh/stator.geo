// Stator of the 90-degree sector: air 50-63.33 mm (volume 3), magnet ring to 90 mm (2);
// the curve at r = 50 mm, angle 0, along z is the sliding marker (physical curve 3).
Mesh.SaveElementTagType = 2;
Mesh.BdfFieldFormat = 2;
r[] = {0.05, 0.0633333333333333, 0.0766666666666667, 0.09};
Point(1) = {0, 0, 0};
For i In {0:3}
  Point(10+i) = {r[i], 0, 0};
  Point(20+i) = {0, r[i], 0};
  Circle(30+i) = {10+i, 1, 20+i};
  Transfinite Curve{30+i} = 13;
EndFor
Line(40) = {10, 11}; Line(41) = {11, 13}; Line(42) = {20, 21}; Line(43) = {21, 23};
Transfinite Curve{40, 42} = 2; Transfinite Curve{41, 43} = 3;
Curve Loop(1) = {40, 31, -42, -30}; Plane Surface(1) = {1};
Curve Loop(2) = {41, 33, -43, -31}; Plane Surface(2) = {2};
Transfinite Surface{1, 2}; Recombine Surface{1, 2};
air[] = Extrude{0, 0, 0.02}{Surface{1}; Layers{1}; Recombine;};
mag[] = Extrude{0, 0, 0.02}{Surface{2}; Layers{1}; Recombine;};
marker[] = Curve In BoundingBox{0.0499, -1e-4, -1e-4, 0.0501, 1e-4, 0.0201};
Physical Volume(3) = {air[1]};
Physical Volume(2) = {mag[1]};
Physical Curve(3) = {marker[]};
