// Rotor of the 90-degree sector: an iron tooth (volume 1) at 30-60 degrees, 20-40 mm,
// in air (volume 3) out to the sliding radius 50 mm.
Mesh.SaveElementTagType = 2;
Mesh.BdfFieldFormat = 2;
r[] = {0.02, 0.04, 0.05};
Point(1) = {0, 0, 0};
For i In {0:2}
  For j In {0:3}
    Point(100+10*i+j) = {r[i]*Cos(j*Pi/6), r[i]*Sin(j*Pi/6), 0};
  EndFor
  For j In {0:2}
    Circle(200+10*i+j) = {100+10*i+j, 1, 100+10*i+j+1};
    Transfinite Curve{200+10*i+j} = 5;
  EndFor
EndFor
For j In {0:3}
  Line(300+j) = {100+j, 110+j}; Transfinite Curve{300+j} = 3;
  Line(310+j) = {110+j, 120+j}; Transfinite Curve{310+j} = 2;
EndFor
For j In {0:2}
  Curve Loop(400+j) = {300+j, 210+j, -(301+j), -(200+j)}; Plane Surface(400+j) = {400+j};
  Curve Loop(410+j) = {310+j, 220+j, -(311+j), -(210+j)}; Plane Surface(410+j) = {410+j};
EndFor
Transfinite Surface{400:402, 410:412}; Recombine Surface{400:402, 410:412};
tooth[] = Extrude{0, 0, 0.02}{Surface{401}; Layers{1}; Recombine;};
a1[] = Extrude{0, 0, 0.02}{Surface{400}; Layers{1}; Recombine;};
a2[] = Extrude{0, 0, 0.02}{Surface{402}; Layers{1}; Recombine;};
a3[] = Extrude{0, 0, 0.02}{Surface{410:412}; Layers{1}; Recombine;};
Physical Volume(1) = {tooth[1]};
Physical Volume(3) = {a1[1], a2[1], a3[1], a3[7], a3[13]};
