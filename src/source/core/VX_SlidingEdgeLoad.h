#pragma once

#include <map>

class VX_MeshPotentials;
class VX_SolidRef;
template <class T>
class VX_Vector;

// The part of a source's load that falls on the sliding edges of a stator/rotor run:
// the edges along the sliding surface, whose values are combinations of slide unknowns
// that change with the rotor position. The load vector over the field unknowns cannot
// hold it (those edges have no field unknown), so it is kept per mesh edge of the own
// domain, signed along the mesh edge and at the source's unit amplitude, and every step
// spreads it onto the slide unknowns of the rotor position of the step.
class VX_SlidingEdgeLoad {
 public:
  // Adds the entries of an element vector (one per local edge, signed along the local
  // edge) at the element's sliding edges that hold no unknown in own.
  void AddElementVector(const VX_SolidRef& element, const double* entries, VX_MeshPotentials& own);
  // Adds value (signed along the mesh edge) at mesh edge `edge` when it is a sliding edge
  // that holds no unknown in own.
  void AddEdgeValue(int edge, double value, VX_MeshPotentials& own);
  void Scale(double factor);
  void Clear() { values.clear(); }
  bool Empty() const { return values.empty(); }
  // Adds factor x value x coefficient, for every slide variable of the potential that
  // own gives each recorded edge, at slideValues[compactIndex[position]]: own must hold
  // the slide potentials of the rotor position (after the set's ShiftConnections).
  void AddToSlideUnknowns(VX_MeshPotentials& own, double factor, const int* compactIndex,
                          double* slideValues) const;
  // The sum of value x the edge's value over the recorded edges: the edge's potential in
  // own evaluated on unknowns, the own domain's block of an accumulated vector. Own's
  // sliding edges must hold the slide state of that vector's step as a stored step
  // reads it back (variables over the domain's unknowns). Local.
  double Dot(VX_MeshPotentials& own, const VX_Vector<double>& unknowns) const;

 private:
  std::map<int, double> values;  // by mesh edge
};
