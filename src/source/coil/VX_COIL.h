#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"
#include "source/coil/VX_COIL_Element.h"
#include "source/core/VX_FieldSource.h"

class VX_A_SourceMeshSetPotentials;
class VX_BinaryFile;
class VX_FieldSources;
class VX_MeshSet;
class VX_PostFileType;
class VX_TextFile;
struct SourceAnalysis;

// The rigid motion of a coil in a run with DISPLACEMENT 1, bound by the motion
// subsystem. The meshes move with the global motion and the coil with its own, both
// in the fixed frame, so the coil stands relative to the meshes where its own motion
// puts it less the global one. ToRest maps a point of the meshes' frame at the present
// step to the coil's rest position (moved forward with the global motion, then the
// coil's own motion undone); Forward turns a vector from the rest position into the
// meshes' frame at the present step.
class VX_CoilMotion {
 public:
  virtual ~VX_CoilMotion() = default;
  virtual VX_3dPoint ToRest(const VX_3dPoint& point) const = 0;
  virtual VX_3dVector Forward(const VX_3dVector& vector) const = 0;
  // A vector of the meshes' frame turned to the rest position (the inverse of Forward).
  virtual VX_3dVector Backward(const VX_3dVector& vector) const = 0;
  // The point of the meshes' frame at the present step of a point at the coil's rest
  // position (the inverse of ToRest).
  virtual VX_3dPoint Moved(const VX_3dPoint& rest) const = 0;
  // A point at the rest position moved by the coil's own motion alone: where the coil's
  // display mesh shows it in the fixed frame.
  virtual VX_3dPoint Displayed(const VX_3dPoint& rest) const = 0;
};

// A coil (field source type 0): a series of coil elements whose fields, in their own
// coordinate systems, sum to the coil's field at a point for amplitude 1 (the caller
// multiplies by the coil's amplitude). Owns its elements.
class VX_COIL : public VX_FieldSource {
 public:
  VX_COIL();
  ~VX_COIL() override;

  // Reads the COIL block: the COIL line (the current card line), the sub-cards and
  // element cards up to NO_ELEMENTS elements, and the closing END line. The sub-cards
  // write the coil settings of settings (settings.coil), which every element keeps.
  void Read(VX_TextFile* input, const SourceAnalysis& settings);
  // Sets every element up and prepares the element frames for the field loops.
  void Initialize() override;

  VX_3dVector VectorPotentialAt(const VX_3dPoint& point) const;
  VX_3dVector FluxDensityAt(const VX_3dPoint& point) const;
  void FieldsAt(const VX_3dPoint& point, VX_3dVector* A, VX_3dVector* B) const;

  // Whether the coil's current may pass through the box of the meshes' frame at the
  // present step (its motion applied): false only when every element gives boxes for
  // its conductor (VX_COIL_Element::AddConductorBoxes) and none of them meets the box.
  bool ConductorMayMeet(const CoilBox& box) const;

  // Sum of the elements' division counts: the force vectors of the coil.
  int NumDivisionPoints() const;
  // The division forces in the field of every element with an integration record, three
  // doubles each from out; returns the end of the written array.
  double* ForceIntegrals(double amplitude, double* out, const VX_CoilForceField& field) const;
  void PrintForces(FILE* file, int seriesNo, const double* forces) const;
  void WriteForces(VX_PostFileType& writer, FILE* file, const double** force, int* cell) const;

  // Appends an element (taking it) and gives it the coordinate system (null: global).
  void AddElement(std::unique_ptr<VX_COIL_Element> element, const VX_Coordinate* system = nullptr);
  int Count() const { return static_cast<int>(elements.size()); }
  VX_COIL_Element* Element(int i) const { return elements[static_cast<size_t>(i)].get(); }
  void SetMeshSet(VX_MeshSet* set) override { meshSet = set; }
  // The load vector L and the unit source values S per unit amplitude from the source
  // potentials bound to the coil (sourcePotentials, over the mesh set's potentials),
  // and the coil's resistance. Collective.
  void AssembleLoadVector(VX_MeshPotentials* own, double& resistance) override;
  // Adds amplitude x unitSourceValues to the step's source vector of the bound source
  // potentials, which the container zeroed first; nothing for a coil without source
  // values (a moving coil outside a circuit) or before the source vectors are made.
  // Local.
  void UpdateSourceVector() override;
  // A coil outside a circuit in a run with moving sources (DISPLACEMENT 1): its load
  // vector and unit source values are made at every step's position.
  bool FollowsMotion(bool sourcesMove) const override { return sourcesMove && !inCircuit; }
  // The unit source values of the step (the record of the domain vectors, own block).
  // Reading makes them first when the coil has none yet (steps read back by a run that
  // did not solve them).
  void WriteStepValues(VX_BinaryFile& file) const override;
  bool ReadStepValues(VX_BinaryFile& file) override;

  // 1, 2 or 3.
  int PotentialNumber() const override { return flags & 3; }
  // The coil's resistance (ohm): the sum over its elements with a conductivity, 0 when
  // none has one.
  double Resistance() const;

  int MOTIN_ID = 0;                       // kept only with DISPLACEMENT 1
  const VX_CoilMotion* motion = nullptr;  // not owned; null: the coil does not move
  unsigned char flags = 1;                // bits 0-1: the potential number
  // The A-source potentials of the potential number, bound in the load-vector phase
  // (not owned; null until then).
  VX_A_SourceMeshSetPotentials* sourcePotentials = nullptr;
  // The coil's source values on the Bn-source unknowns of its potential number per unit
  // amplitude (accumulated), made with the load vector.
  std::unique_ptr<VX_DomainVectors<double>> unitSourceValues;
  VX_MeshSet* meshSet = nullptr;  // not owned

 private:
  // The frame of an element, taken from its coordinate system at Initialize: points
  // go to local coordinates and vectors back by its axes; none for the global system.
  struct Frame {
    bool global;
    VX_3dPoint origin;
    VX_3dVector ex, ey, ez;
  };
  template <class Evaluate>
  void Sum(const VX_3dPoint& point, Evaluate evaluate) const;

  std::vector<std::unique_ptr<VX_COIL_Element>> elements;
  std::vector<Frame> frames;
  // The boxes of the elements' conductors in the coil's frame at rest (made at
  // Initialize), valid when every element gave its own.
  std::vector<CoilBox> conductorBoxes;
  bool conductorsBoxed = false;
};

// The COIL reader of the SOURCE block: a new coil, appended, read, and the container's
// coils-present flag set.
void read_coil_card(VX_FieldSources& sources, VX_TextFile* input);

// Whether a solid element carries current from a source of its own: it conducts and
// the analysis is not static, or an ELMCUR, SDEFCOIL or PHICOIL source has its
// material in a region.
bool element_in_current_source(const VX_SolidRef& element, const VX_FieldSources& sources,
                               const SourceAnalysis& settings);

// Collective: the running property, node and element ids from which the post files
// number the coils' display cells: VX_MeshSet::PostMaxIds from 0, then past the coil
// mesh of the meshed coils (number_coil_mesh). The force results ("LFOR") start here,
// as the post geometry does.
void coil_post_ids(const VX_MeshSet* meshSet, int* property, int* node, int* cell);

// Collective: the coils' display meshes in a post geometry file, numbered above the
// ids of the finite-element meshes (properties after the largest MAT_ID, node and
// element ids from VX_MeshSet::PostMaxIds started at 0): first the coil mesh of the
// meshed coils, then coil by coil and element by element. Nothing without a coil.
void write_coil_display_meshes(const VX_FieldSources& sources, FILE* stream, VX_PostFileType* type,
                               int writeElements, int writeNodes, VX_MeshSet* meshSet);

// Collective: the displacement by its coil's motion of every display-mesh node, under
// the node ids of write_coil_display_meshes. Nothing without a coil.
void write_coil_display_displacements(const VX_FieldSources& sources, FILE* stream,
                                      VX_PostFileType* type, const VX_MeshSet* meshSet);
