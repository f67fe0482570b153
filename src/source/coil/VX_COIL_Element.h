#pragma once

#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_Symmetry.h"

class VX_Coordinate;
class VX_COIL;
class VX_CoilMotion;
class VX_PostFileType;
class VX_TextFile;
class VX_Integrand;
class VX_Integrator;
struct CoilSectionWork;

// The flux density in which the J x B forces of coil elements are integrated: that of
// the finite-element solution at a global point (m), in tesla, global components. The
// caller of the force integrals gives it for the duration of the call.
class VX_CoilForceField {
 public:
  virtual ~VX_CoilForceField() = default;
  virtual VX_3dVector FluxDensityAt(const VX_3dPoint& point) const = 0;
};

// The integration record of an element integrated for forces and inductances.
struct CoilIntegration {
  int NDIV;   // divisions along the conductor, each with its force vector and display cell
  int INT_X;  // Gauss points over the first direction of the section
  int INT_Y;  // Gauss points over the second direction of the section
  int INT_Z;  // Gauss points along a division; 0 selects the adaptive rule
};

// The coil settings read by the COIL blocks; all but the symmetry outlive one block. A
// plain record: a test resets it with one assignment.
struct VX_CoilSettings {
  double lineApproxLimit = 1000.0;          // far-field switch, in section sizes (LINE_APPROX)
  bool lineApproxGiven = false;             // a LINE_APPROX card has set the limit
  double delta = 1.0;                       // division length, m, for NDIV 0 (DELTA)
  CoilIntegration integration{1, 5, 5, 3};  // the coil default record (INTEG)
  const VX_Coordinate* coordinate = nullptr;  // COORDID; the global system from the first block
  double conductivity = 0.0;                  // S/m (CONDUCTIVITY)
  // The symmetry of later assemblies of the block (SYMMETRY), reset at every block to
  // the model's SYMMETRY card; rotation 1, reserved 0.
  bool hasSymmetry = false;
  SYMMETRY_FLAGS symmetry{0, 0, 0, 1, 0};
};

// Largest Gauss rule of the integrators of coil fields.
constexpr int coil_max_gauss_points = 12;
// The most integration divisions of one coil element, and of all the elements of one
// coil together: each division holds its force and is integrated at every step, so a
// count beyond it is an input mistake, not a finer model.
constexpr int coil_max_divisions = 1000000;
// The largest magnitude of a coordinate or size on a coil card, m: far beyond any model
// a field is computed on, while the kernels' squares and differences of such values
// stay well inside the range of doubles.
constexpr double coil_max_extent = 1.0e4;
// The largest magnitude of an angle on a coil card, degrees (two turns either way).
constexpr double coil_max_angle = 720.0;

// An axis-parallel box, m: its least and greatest coordinates.
struct CoilBox {
  VX_3dPoint low, high;
};
// The box holding the points.
CoilBox box_around(std::initializer_list<VX_3dPoint> points);
// The box about the images of the box's eight corners under an affine map (a rigid
// motion, a turn of axes): it holds the image of the whole box.
template <class Map>
CoilBox map_box(const CoilBox& box, Map map) {
  const VX_3dPoint& l = box.low;
  const VX_3dPoint& h = box.high;
  return box_around({map(VX_3dPoint{l.x, l.y, l.z}), map(VX_3dPoint{h.x, l.y, l.z}),
                     map(VX_3dPoint{l.x, h.y, l.z}), map(VX_3dPoint{h.x, h.y, l.z}),
                     map(VX_3dPoint{l.x, l.y, h.z}), map(VX_3dPoint{h.x, l.y, h.z}),
                     map(VX_3dPoint{l.x, h.y, h.z}), map(VX_3dPoint{h.x, h.y, h.z})});
}

// One named value of a coil card: the column as the card's title names it ("X(m)").
struct CoilCardValue {
  const char* name;
  double value;
};
// Card errors of the current card naming the column: a coordinate or size that is not
// finite or beyond coil_max_extent.
void check_coil_extents(VX_TextFile* input, std::initializer_list<CoilCardValue> values);
// The same for the angles of an arc card (degrees): each within coil_max_angle, and the
// arc from PHI1(deg) to PHI2(deg) of at most one turn.
void check_coil_angles(VX_TextFile* input, double alpha, double beta, double phi1, double phi2);

// A display mesh of an element: kind 0 hexahedra (eight node numbers per cell), kind 1
// two-node lines (the first two entries); node numbers 0-based into the points, in the
// element's local coordinates.
struct CoilVisualMesh {
  int kind = 1;
  std::vector<VX_3dPoint> points;
  std::vector<std::array<int, 8>> cells;
};

// One conductor or external field of a coil. Fields are for a unit of the coil's
// current (the element's own current value included), in the element's local
// coordinates: the coil turns points into them and the results back. Read once, set up
// once, then evaluated read-only; the owning coil or assembly deletes it.
class VX_COIL_Element {
 public:
  // Contributes, in the global system, without an integration record, conductivity 0.
  VX_COIL_Element();
  VX_COIL_Element(const VX_COIL_Element&) = delete;
  VX_COIL_Element& operator=(const VX_COIL_Element&) = delete;
  virtual ~VX_COIL_Element();

  // The keyword of the kind ("FGCE", "UINF" for the uniform field ...).
  virtual const char* Tag() const = 0;
  virtual void SetConductivity(double sigma) { conductivity = sigma; }
  virtual double Conductivity() const { return conductivity; }
  // Ohmic resistance for a unit current, ohm; 0 unless the kind has a section.
  virtual double Resistance() const { return 0.0; }
  // Reads the element's cards; its keyword line is the current card line.
  virtual void Read(VX_TextFile* input) = 0;
  // ceil(Length() / segment length). A count above coil_max_divisions (or none, for a
  // length or segment that is not finite) stops the job naming DELTA(m).
  virtual int NumSegments(double segmentLength) const;
  // Length of the conductor, m; 0 for kinds without one.
  virtual double Length() const { return 0.0; }
  // The coil settings the element reads (not owned; they must outlive it): the coil or
  // assembly that owns the element hands it its own before the element reads its cards
  // or is set up. An element whose kind reads a setting without them ends the process.
  virtual void SetSettings(const VX_CoilSettings& coil) { settings = &coil; }
  // Reads the integration card "NDIV INT_X INT_Y INT_Z" into a new record of the
  // element and clears its contributes flag. NDIV -1 takes the coil default; a
  // resulting NDIV of 0 becomes NumSegments(DELTA).
  virtual void ReadIntegration(VX_TextFile* input);
  virtual void SetCoordinateSystem(const VX_Coordinate* system, int position);
  virtual bool Contributes() const { return contributes; }
  virtual int NumDivisions() const { return integration ? integration->NDIV : 0; }
  virtual void Setup() {}
  virtual VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const = 0;
  virtual VX_3dVector FluxDensityAt(const VX_3dPoint& p) const = 0;
  virtual void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const;
  // Writes the J x B force of each division in the field at out (three doubles each) and
  // returns the position after them; the base writes nothing.
  virtual double* ForceIntegral(double amplitude, const VX_CoilForceField& field,
                                double* out) const;
  // The integral of J . A of the other coil over the element; the base gives 0.
  virtual double JdotAIntegral(const VX_COIL* other) const;
  virtual void VisualMesh(CoilVisualMesh* mesh) const;
  // Adds the display mesh's node and cell counts.
  virtual void VisualMeshSize(int* nodes, int* cells) const;
  // Appends the global positions (m) of the display mesh's nodes, the corners of the
  // divisions that span the conductor, to points.
  virtual void AddGlobalDisplayPoints(std::vector<VX_3dPoint>* points) const;
  // Whether the conductor turns about an axis (an arc, a loop, the turn of a RECT or
  // RACE): such a conductor that leaves the model is cut by a symmetry plane, while a
  // straight bar may run through the model's faces, standing in for a longer one.
  virtual bool Turns() const { return false; }
  // The input line of the element's keyword card (0: not read from an input file).
  int line = 0;
  // Display cells of the element (the force cells of an element without divisions).
  virtual int NumApproxSegments() const { return 0; }
  // Writes the division forces {Fx, Fy, Fz, |F|} under their display-cell numbers
  // (running cell number + 1, ...), skipping zero forces but keeping their numbers;
  // without an integration record advances the cell number by NumApproxSegments().
  virtual void WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                           int* cell) const;
  // Writes the display mesh: nodes numbered from *nodeCounter + 1 at their global
  // positions, cells from *cellCounter + 1. The node counter advances by one more than
  // the node count (every element starts one number further on), the cell counter by
  // the cell count.
  virtual void WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells,
                               bool writeNodes, int property, int* nodeCounter,
                               int* cellCounter) const;
  // Writes the displacement by the coil's own motion (motion null: none; the global
  // motion moves the meshes, not the coil's display) of every display-mesh node under the
  // number WriteVisualMesh gives it, advancing the node counter as WriteVisualMesh does.
  virtual void WriteVisualMeshDisplacements(FILE* file, VX_PostFileType& writer,
                                            const VX_CoilMotion* motion, int* nodeCounter) const;
  // One line per division: " %4d  %4s%2d  %13.5e   %13.5e  %13.5e\n".
  virtual void PrintForces(FILE* file, int seriesNo, const double* forces) const;
  // Appends boxes that together hold the whole conductor whose current makes the
  // element's field, in the element's local coordinates, and returns true; false when
  // the kind gives none (the base: external fields and kinds without a bounded
  // conductor), so that its current may pass anywhere.
  virtual bool AddConductorBoxes(std::vector<CoilBox>* boxes) const;
  // A and B (each when not null) of a meshed coil; only that kind defines it.
  virtual void FieldsByMesh(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const;
  // The field of a thick conductor over its section; block, arc and loop define it.
  virtual void FieldsBySection(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B,
                               CoilSectionWork* work) const;

  // Reads the integration card into record with the checks and the -1 rule (the coil
  // default of coil) of ReadIntegration, without the NDIV 0 rule and leaving the
  // contributes flag. An NDIV above coil_max_divisions is a card error naming it.
  static void ReadIntegrationRecord(CoilIntegration* record, VX_TextFile* input,
                                    const VX_CoilSettings& coil);
  // A new integration record copied from record (NDIV 0 becomes NumSegments(DELTA));
  // clears the contributes flag.
  void SetIntegration(const CoilIntegration& record);
  const CoilIntegration* Integration() const { return integration.get(); }
  const VX_Coordinate* Coordinate() const { return coordinate; }

 protected:
  // The integrators of the division integrals over the integration record's rule: for
  // J x B at most 7 adaptive levels to 1e-6, for J . A 6 levels to 1e-4 (Gauss in three
  // directions when INT_Z is not 0).
  std::unique_ptr<VX_Integrator> ForceIntegrator(VX_Integrand* integrand) const;
  std::unique_ptr<VX_Integrator> FluxLinkageIntegrator(VX_Integrand* integrand) const;
  // The settings handed by SetSettings; a consistency failure without them.
  const VX_CoilSettings& Settings() const;

  bool contributes = true;
  const VX_CoilSettings* settings = nullptr;  // not owned
  const VX_Coordinate* coordinate;  // not owned
  std::unique_ptr<CoilIntegration> integration;
  double conductivity = 0.0;  // S/m
};

// The three field queries of an element kind whose A and B come from one evaluation,
// Kind::Fields(p, A, B), which fills each output that is not null.
template <class Base, class Kind>
class CoilFieldsByOneCall : public Base {
 public:
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override {
    VX_3dVector A;
    static_cast<const Kind*>(this)->Fields(p, &A, nullptr);
    return A;
  }
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override {
    VX_3dVector B;
    static_cast<const Kind*>(this)->Fields(p, nullptr, &B);
    return B;
  }
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override {
    static_cast<const Kind*>(this)->Fields(p, A, B);
  }
};

// Rz(alpha) Rx(beta) applied to the point.
VX_3dPoint rotate_two_angles(double alpha, double beta, const VX_3dPoint& p);

// echo_card for the keyword line of a coil card, which is read before its title: the
// line takes the title, so a card error on it names the card.
void echo_coil_card(VX_TextFile* input, const char* title, const char* format);
