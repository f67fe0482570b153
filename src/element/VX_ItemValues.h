#pragma once

// The values of the unknowns of a mesh's items in one vector (a solution or its time
// derivative): the value of a mesh edge's or a mesh node's potential, without any
// element's edge-direction sign, and 0 for an item without unknowns. The potentials
// that number the vector give one; element code reads values only through it.
class VX_ItemValues {
 public:
  virtual ~VX_ItemValues() = default;
  virtual double EdgeValue(int edge) = 0;
  virtual double NodeValue(int node) = 0;
};
