// The bundled example's model meshed by gmsh: a cube of side 40 mm (volume 1, the
// magnet) inside an air box of side 320 mm (volume 2), both centred at the origin, with
// a node at the centre.
SetFactory("Built-in");
a = 0.02;
b = 0.16;
fine = 0.005;
coarse = 0.04;
Function MakeBox
  p1 = newp; Point(p1) = {-s, -s, -s, h}; Point(p1 + 1) = {s, -s, -s, h};
  Point(p1 + 2) = {s, s, -s, h}; Point(p1 + 3) = {-s, s, -s, h};
  Point(p1 + 4) = {-s, -s, s, h}; Point(p1 + 5) = {s, -s, s, h};
  Point(p1 + 6) = {s, s, s, h}; Point(p1 + 7) = {-s, s, s, h};
  l1 = newl;
  Line(l1) = {p1, p1 + 1}; Line(l1 + 1) = {p1 + 1, p1 + 2};
  Line(l1 + 2) = {p1 + 2, p1 + 3}; Line(l1 + 3) = {p1 + 3, p1};
  Line(l1 + 4) = {p1 + 4, p1 + 5}; Line(l1 + 5) = {p1 + 5, p1 + 6};
  Line(l1 + 6) = {p1 + 6, p1 + 7}; Line(l1 + 7) = {p1 + 7, p1 + 4};
  Line(l1 + 8) = {p1, p1 + 4}; Line(l1 + 9) = {p1 + 1, p1 + 5};
  Line(l1 + 10) = {p1 + 2, p1 + 6}; Line(l1 + 11) = {p1 + 3, p1 + 7};
  c1 = newll;
  Curve Loop(c1) = {l1, l1 + 1, l1 + 2, l1 + 3};
  Curve Loop(c1 + 1) = {l1 + 4, l1 + 5, l1 + 6, l1 + 7};
  Curve Loop(c1 + 2) = {l1, l1 + 9, -(l1 + 4), -(l1 + 8)};
  Curve Loop(c1 + 3) = {l1 + 1, l1 + 10, -(l1 + 5), -(l1 + 9)};
  Curve Loop(c1 + 4) = {l1 + 2, l1 + 11, -(l1 + 6), -(l1 + 10)};
  Curve Loop(c1 + 5) = {l1 + 3, l1 + 8, -(l1 + 7), -(l1 + 11)};
  f1 = news;
  For k In {0 : 5}
    Plane Surface(f1 + k) = {c1 + k};
  EndFor
  loop = newsl;
  Surface Loop(loop) = {f1 : f1 + 5};
Return

s = a; h = fine;
Call MakeBox;
cube = loop;
s = b; h = coarse;
Call MakeBox;
air = loop;
Volume(1) = {cube};
Volume(2) = {air, cube};
centre = newp;
Point(centre) = {0, 0, 0, fine};
Point{centre} In Volume{1};
Physical Volume(1) = {1};
Physical Volume(2) = {2};
