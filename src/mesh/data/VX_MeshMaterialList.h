#pragma once

// A material list of the run (the solid materials or the face materials) as the mesh
// code sees it: the material ids in list order and the making of a default material.
// The material code, which is built on the mesh library, implements it over its
// property lists; element property fields index the list once they are resolved.
class VX_MeshMaterialList {
 public:
  virtual int Count() const = 0;
  // The material id of entry index.
  virtual int Id(int index) const = 0;
  // Appends a default material with the id (a solid material without post output,
  // rigid or deformable flag, magnetic model, conductivity, permittivity or loss
  // record; a plain face material) and widens the list's lowest and highest ids to it.
  virtual void AppendDefault(int id) = 0;
  // Cuts the list's capacity to its count.
  virtual void ShrinkToFit() = 0;

 protected:
  ~VX_MeshMaterialList() = default;
};
