#pragma once

#include <cstdint>
#include <string>

#include "basic/VX_3dVector.h"
#include "basic/VX_Symmetry.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "mesh/topo/VX_PeriodicMaps.h"

class VX_Mesh;

// The components of a rigid motion that a periodic condition must allow: which of the
// X, Y, Z and PHI time functions the motion has, and the origin and axis of the
// coordinate system it turns about (metres; the axis as given).
struct VX_MotionComponents {
  bool x = false;
  bool y = false;
  bool z = false;
  bool phi = false;
  VX_3dPoint origin = {0.0, 0.0, 0.0};
  VX_3dVector axis = {0.0, 0.0, 1.0};
};

// The period of a regular moving-conductor mesh as the periodic condition sets it:
// REGULAR_NDIV steps per period, the step (the period divided by them: radians or
// metres), the velocity converted to the periodic coordinate per unit time, and whether
// the period is a full turn.
struct VX_RegularMeshPeriod {
  int32_t ndiv = 1;
  double pitch = 0.0;
  double velocity = 0.0;
  int32_t fullTurn = 0;
};

// A periodic (cyclic) boundary: every interface node, edge and facet of one side of the
// model sector has a partner that is its image under the condition's transform, and the
// unknown of the image equals that of its source (periodic) or its negative
// (antiperiodic). Within a domain the mesh pairs its own items (VX_Mesh::
// ReduceSurfaceFacets through the VX_PeriodicMap interface); across domains this
// inter-mesh boundary pairs them over the ring of processes, in two passes: the images
// of the sender's nodes against the receiver's nodes, then the sender's nodes against
// the images of the receiver's. The own items of each pair are kept in the extrusion's
// neighbours (the own items are the sources) or imageNeighbours (the own items are the
// images). Every exchange is collective over the world communicator.
//
// Every domain that holds a copy of an item decides alike what it pairs with: both
// pairings look at the same items, every node and edge of the domain's surface as the
// mesh's reduction met them (VX_Mesh::periodicSurfaceNodes and periodicSurfaceEdges: the
// items of facets of the cut included, through which a domain whose elements touch a
// face along an edge or at a node only holds them), an item pairs with the item at its
// image, and the image is the one the map reaches (for a half turn, the one on the face
// MutualPairSide names). A domain holding both items of a pair ties them within its
// mesh and shares them with every other holder through the inter-mesh boundary; a
// domain holding one of them only shares it through these pairs with each domain that
// holds only the other (the items tied within a mesh are left out of the lists here).
// So each pair's unknown is shared by every pair of domains that hold a copy of either
// item, whatever the cut, the element shape and the mesh. Stator and rotor domains of a
// stator/rotor run, distinct bodies, never pair. With several conditions an item may have
// a chain of images across their faces; the chains (VX_PeriodicChains) then tie the
// copies and share the unknowns in place of the lists of each condition.
//
// Points and vectors are metres; angles are radians unless a name says degrees.
class VX_Cyclic : public VX_InterMeshBoundary, public VX_PeriodicMap {
 public:
  VX_Cyclic();
  ~VX_Cyclic() override;

  // Collective. The two passes of the node pairing; the paired nodes carry
  // VX_Node::OnInterMeshPeriodic (unless the mesh's own periodic map holds them) and
  // relation kind 0 (sources) or the symmetricity (images); those that the transform
  // moves count in tiedNodes. Both node arrays are released afterwards.
  void ExchangeNodes(const VX_GeometrySettings& geometry) override;
  // Collective. The edges whose two end nodes are paired, by their keys, in both passes;
  // marked like the nodes.
  int ExchangeEdges() override;
  // Collective. The facets whose edges are all paired go to the mesh's inter-mesh
  // periodic facet array; pairedFacets counts them as well.
  void ExchangeFacets() override;
  // Collective. The potential-interface marks of the source and image items agree.
  void ExchangeInterfaceMarks() override;
  // Collective. The shared unknowns of each source-image pair in both passes, then the
  // antiperiodic sign: the first variable of every image node (edge) of relation kind 1
  // gets coefficient -|c|, so that making the profile again leaves it as it is.
  void MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) override;
  void MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int a, int b) override;
  // "----------- Cyclic(%d) nodes and edges -----------------------\n" with the
  // condition number.
  void Print(VX_TextFile* file) override;
  int PeriodicQueryC(int) const override { return 0; }
  int PeriodicQueryD(int value) const override { return value; }

  // The node arrays of the own extrusion: the surface nodes the mesh's periodic
  // reduction met (when it kept them; else the interface mesh's own), the edges that
  // MakeEdgeList looks at likewise, and the image nodes (TransformPoint of each node,
  // with its mesh node index).
  void CollectNodes() override;
  // VX_PeriodicMap: the image of a point is TransformPoint's.
  VX_3dPoint Image(const VX_3dPoint& point) const override;

  // The cyclic operations; the base answers are those of a boundary without a period.
  // TransformPoint (inherited) maps a point to its image of one period forward.
  // The vector map of one period, forward or backward; the base gives the zero vector.
  virtual void TransformVector(const double v[3], double out[3], bool forward) const;
  // The image of a point k periods on (k may be negative); the base leaves out as it is.
  virtual void ImagePoint(const double p[3], double out[3], double k) const;
  // Whether a rigid motion keeps the model periodic under this condition.
  virtual bool IsCompatibleMotion(const VX_MotionComponents& motion) const;
  // The motions IsCompatibleMotion allows, in the words of a message that refuses
  // another one.
  virtual std::string CompatibleMotions() const;
  // A motion value (degrees or metres as read) in the periodic coordinate.
  virtual double MotionToPeriodic(double value) const { return value; }
  // The symmetry record of the model: 0 for a kind that implies none.
  virtual int SymmetryInfo(SYMMETRY_FLAGS& record) const;
  // Nodal forces (three doubles per node of the mesh) and their symmetry factors (one
  // int per node): the kinds without a rule leave both as they are.
  virtual void ForceSymmetry(const VX_Mesh& mesh, double* forces, int* factors,
                             const VX_GeometrySettings& geometry) const;
  // Sets the step (and the velocity unit) of a regular mesh; the base has none.
  virtual void SetRegularMesh(VX_RegularMeshPeriod& record) const;
  // The number of regular-mesh steps from p to q (0 when q does not lie on the period
  // path of p); the base has none.
  virtual int PeriodIndex(const double p[3], const double q[3], const VX_RegularMeshPeriod& record,
                          const VX_GeometrySettings& geometry) const;
  // The axis (0, 1, 2 for x, y, z; 3 for a rotation about z) and the length of one
  // period; the base has none.
  virtual void PeriodicKind(int& axis, double& length) const;
  // The two coordinates across the period direction.
  virtual void SurfaceCoordinates(const double p[3], double out[2]) const;
  // The coordinate along the period direction; 0 for the base.
  virtual double PeriodicCoordinate(const double p[3]) const;
  int Kind() const override { return 0; }
  // The length of one period (radians or metres); the base has none.
  virtual double Period() const;
  // Whether a point may carry an item of this boundary (points compared with the
  // tolerance of geometry).
  virtual bool AcceptsPoint(const double[3], const VX_GeometrySettings&) const { return true; }
  // The index i + j of a cycle of n.
  virtual int CyclicIndex(int n, int i, int j) const;

  // The first variable of every image edge of relation kind 1 paired across domains
  // gets coefficient -|c| (a periodic condition changes nothing).
  void SetAntiperiodicEdgeSigns(VX_MeshSetPotentials& potentials) const;
  // The same for the image nodes, when the run has node unknowns.
  void SetAntiperiodicNodeSigns(VX_MeshSetPotentials& potentials) const;

  // The condition number (1 to 3) in the low two bits; set when the condition is
  // listed.
  uint8_t flags = 0;
  int ConditionNumber() const { return flags & 3; }

 protected:
  // Marks the own nodes (edges) of every neighbour mesh of both sides.
  void MarkPairedNodes();
  void MarkPairedEdges();
  // Negates the first variable of the image items of relation kind 1.
  void SetAntiperiodicSigns(VX_MeshSetPotentials& potentials, bool edges) const;
};

// Translation by D = (dx, dy, dz) metres per period.
class VX_TransitionalPeriodicBoundary : public VX_Cyclic {
 public:
  VX_TransitionalPeriodicBoundary(int symmetricity, const double shift[3]);

  void TransformPoint(const double p[3], double out[3]) const override;
  void TransformVector(const double v[3], double out[3], bool forward) const override;
  void ImagePoint(const double p[3], double out[3], double k) const override;
  bool IsCompatibleMotion(const VX_MotionComponents& motion) const override;
  std::string CompatibleMotions() const override;
  int SymmetryInfo(SYMMETRY_FLAGS&) const override { return 0; }
  void SetRegularMesh(VX_RegularMeshPeriod& record) const override;
  int PeriodIndex(const double p[3], const double q[3], const VX_RegularMeshPeriod& record,
                  const VX_GeometrySettings& geometry) const override;
  // The first non-zero component of D, in the order x, y, z; a zero D leaves both as
  // they are.
  void PeriodicKind(int& axis, double& length) const override;
  // (coordinate (a + 2) mod 3, coordinate (a + 1) mod 3) for the axis a of PeriodicKind.
  void SurfaceCoordinates(const double p[3], double out[2]) const override;
  double PeriodicCoordinate(const double p[3]) const override;
  int Kind() const override { return 1; }
  double Period() const override;

  double shift[3];
};

// Rotation about the global z axis by the sector angle. An antiperiodic one adds the z
// axis to the run's A = 0 lines.
class VX_RotationalPeriodicBoundary : public VX_Cyclic {
 public:
  VX_RotationalPeriodicBoundary(int symmetricity, double angleDegrees);

  void TransformPoint(const double p[3], double out[3]) const override;
  void TransformVector(const double v[3], double out[3], bool forward) const override;
  void ImagePoint(const double p[3], double out[3], double k) const override;
  bool IsCompatibleMotion(const VX_MotionComponents& motion) const override;
  std::string CompatibleMotions() const override;
  // Degrees to radians.
  double MotionToPeriodic(double value) const override;
  // Rotation count trunc(2 pi / angle + 0.1), negated when antiperiodic; no mirrors.
  int SymmetryInfo(SYMMETRY_FLAGS& record) const override;
  int SymmetryInfo2(SYMMETRY_FLAGS& record) const { return SymmetryInfo(record); }
  // Every node with a factor on the z axis: Fx = Fy = 0, Fz and the factor times the
  // rotation count.
  void ForceSymmetry(const VX_Mesh& mesh, double* forces, int* factors,
                     const VX_GeometrySettings& geometry) const override;
  void SetRegularMesh(VX_RegularMeshPeriod& record) const override;
  int PeriodIndex(const double p[3], const double q[3], const VX_RegularMeshPeriod& record,
                  const VX_GeometrySettings& geometry) const override;
  void PeriodicKind(int& axis, double& length) const override;
  // (sqrt(x^2 + y^2), z).
  void SurfaceCoordinates(const double p[3], double out[2]) const override;
  // atan2(y, x).
  double PeriodicCoordinate(const double p[3]) const override;
  int Kind() const override { return 2; }
  double Period() const override { return angle; }

  // trunc(2 pi / angle + 0.1): the number of sectors in a turn.
  int SectorCount() const;
  // Whether a sector angle given in degrees is a full turn: above 1.999 pi radians.
  static bool IsFullTurn(double angleDegrees);

  double angle;
  double cosine;
  double sine;
};

// Rotation about the z axis combined with the mirror z to -z.
class VX_ClawTypePeriodicBoundary : public VX_RotationalPeriodicBoundary {
 public:
  VX_ClawTypePeriodicBoundary(int symmetricity, double angleDegrees);

  int PeriodicQueryA() const override;
  int PeriodicQueryB() const override { return 0; }
  void TransformPoint(const double p[3], double out[3]) const override;
  void TransformVector(const double v[3], double out[3], bool forward) const override;
  // Rotation by k angle and z times (-1)^k; k must be an integer (a mirror has no
  // fraction).
  void ImagePoint(const double p[3], double out[3], double k) const override;
  // As the rotational one, with the claw flag set and no z mirror.
  int SymmetryInfo(SYMMETRY_FLAGS& record) const override;
  void SetRegularMesh(VX_RegularMeshPeriod&) const override {}
  int Kind() const override { return 3; }
  // False for a point on the z axis below -DISTANCE_JUDGE.
  bool AcceptsPoint(const double p[3], const VX_GeometrySettings& geometry) const override;
  // i - j, plus n when negative.
  int CyclicIndex(int n, int i, int j) const override;
};

// Screw motion about the z axis: per period the angle b = 2 pi |D| / P and the axial
// shift DZ (the card has DX = DY = 0).
class VX_HericalPeriodicBoundary : public VX_Cyclic {
 public:
  VX_HericalPeriodicBoundary(int symmetricity, double pitch, const double shift[3]);

  void TransformPoint(const double p[3], double out[3]) const override;
  void TransformVector(const double v[3], double out[3], bool forward) const override;
  void ImagePoint(const double p[3], double out[3], double k) const override;
  void SetRegularMesh(VX_RegularMeshPeriod&) const override {}
  int SymmetryInfo(SYMMETRY_FLAGS&) const override { return 0; }
  int Kind() const override { return 4; }
  double Period() const override { return angle; }

  double pitch;
  double shift[3];
  double angle;
  double cosine;
  double sine;
};
