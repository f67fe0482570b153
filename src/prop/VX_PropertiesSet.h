#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AcFrequency.h"
#include "basic/VX_Array.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_LinearProperty.h"
#include "prop/VX_MagneticProperty.h"

class VX_SolidProperties;
class VX_TextFile;
struct VX_MeshSettings;

// What the material cards need to know of the analysis: its kind (the fields of the
// analysis-type record of the same names), the angular frequency of an AC analysis,
// whether the thin-element card follows the material block and the magnets' field that
// the linear models take off B.
struct MaterialAnalysis {
  int32_t staticKind = 0;
  int32_t electricKind = 0;
  int32_t ac = 0;
  int32_t nonLinear = 0;
  int32_t tempDepend = 0;
  int32_t steadyCurrent = 0;
  int32_t acOption2 = 0;
  const VX_AcFrequency* frequency = &no_ac_frequency;  // the run's frequency
  bool thinElements = false;                           // THIN_ELEM not 0
  // The system matrix may be non-symmetric (MATRIX_ASYMMETRICITY, or a steady-current
  // analysis).
  bool asymmetricMatrices = false;
  const VX_Magnetization* magnetization = nullptr;  // not owned; null: no magnets
};

// Bits of the flag byte of a solid material.
enum SolidMaterialFlags : uint8_t {
  conductive_flag = 1,
  current_flag = 2,
  magnetic_flag = 4,
  active_flag = 8,
  rigid_flag = 16,
  deformable_flag = 32,
};

// A solid material (MAT_ID): conductivity, magnetic model, permittivity and flags.
class VX_MagneticSolidProperty : public VX_Property {
 public:
  // Reads one solid material card and its sub-cards for the analysis; a bad value is a
  // card error, and so is a MAT_ID that an earlier card of earlier gives already (the
  // second card would never be used).
  virtual void Read(VX_TextFile* input, const MaterialAnalysis& analysis,
                    const VX_SolidProperties& earlier);
  virtual ~VX_MagneticSolidProperty() = default;

  // POTENTIAL of the card (flag bits 6-7).
  int Potential() const { return solidFlags >> 6; }

  std::unique_ptr<VX_LinearProperty<double>> conductivity;  // S/m; null when not conducting
  std::unique_ptr<VX_MagneticProperty> model;  // null only in electric analyses without AC 2
  std::unique_ptr<VX_LinearProperty<double>> permittivity;  // F/m; AC 2 and electric cards
  int32_t sourceKind = 0;  // 2 when a magnet source covers the material
  // SolidMaterialFlags in bits 0-5, POTENTIAL in bits 6-7.
  uint8_t solidFlags = 0;
  // Where its material card stands: "line 78 of file input"; empty for a material that no
  // card gives.
  std::string cardLine;

 private:
  void ReadElectric(VX_TextFile* input, const MaterialAnalysis& analysis,
                    const VX_SolidProperties& earlier);
  // Takes the MAT_ID of the card just read: a card error when earlier has it already.
  void TakeId(VX_TextFile* input, int matId, const VX_SolidProperties& earlier);
};

// A list of materials that owns them, with the smallest and largest id of the solid
// materials appended.
template <class T>
class VX_Properties : public VX_PointerArray<T> {
 public:
  int smallestId = INT_MAX;
  int largestId = 0;
};

class VX_SolidProperties : public VX_Properties<VX_MagneticSolidProperty> {
 public:
  // Appends the material (taking it) and updates the id range.
  void Add(std::unique_ptr<VX_MagneticSolidProperty> material);
  // The material table of "output": a star-line head with the count, then per material
  // its number, id, potential region, conductivity and magnetic model.
  void PrintTable(FILE* file) const;
};

class VX_FaceProperties : public VX_Properties<VX_FaceProperty> {
 public:
  void PrintTable(FILE*) const {}
};

// The material table of a run: solid materials, surface materials and B-H curves.
// The analysis owns one and lets it read the material block, then the curve block.
class VX_PropertiesSet {
 public:
  explicit VX_PropertiesSet(const MaterialAnalysis& analysis);
  VX_PropertiesSet(const VX_PropertiesSet&) = delete;
  VX_PropertiesSet& operator=(const VX_PropertiesSet&) = delete;
  virtual ~VX_PropertiesSet();

  // Reads the material block: the head card, the solid cards, the surface cards and,
  // when the analysis asks for it, the thin-element card. Writes what the meshes read of
  // it into meshSettings: EXTEND_TOTAL, the largest solid material id and whether a gap
  // surface material was read.
  virtual void Read(VX_TextFile* input, VX_MeshSettings& meshSettings);
  // Reads the curve block into curves (null when it holds none) and attaches the curves.
  void ReadBHCurves(VX_TextFile* input);
  // Sets bit 0 of every solid and surface material whose id is among the count ids,
  // or of every material when count is 0.
  void MarkPostOutputMaterials(const int* ids, int count);

  MaterialAnalysis analysis;
  std::unique_ptr<VX_SolidProperties> solids;
  std::unique_ptr<VX_FaceProperties> faces;
  std::unique_ptr<VX_BH_Curves> curves;  // null until read, and when there is none

 private:
  void ReadSurfaceMaterial(VX_TextFile* input, VX_MeshSettings& meshSettings);
};

// Run-wide values of the material block for the boundaries and the analyses
// (EXTEND_TOTAL, the gap surfaces and the largest solid MAT_ID are mesh settings).
struct MaterialBlock {
  int maxPotential = 0;            // largest POTENTIAL of the solid materials
  int noSmatIds = 0;               // NO_SMAT_IDS
  bool impedanceSurfaces = false;  // a TYPE 1 or 11 surface material exists
  // A model whose curves were attached asks for the nodal forces of the non-magnetic
  // elements only (NODAL_FORCE_OPTION 1): the coupled two-dimensional model.
  bool nodalForcesOffMagnetic = false;
  // The facets of thin conductors; made empty by the first TYPE 3 material.
  std::unique_ptr<VX_SimpleArray<VX_ThinConductorElement>> thinConductorElements;
};
extern MaterialBlock material_block;

// The materials a setting applies to: count ids, tracked as "MAT_PROPERTY_REGION" and
// "MAT_PROPERTY_REGION->nos".
struct MAT_PROPERTY_REGION {
  int count;
  int* nos;
};
void release_mat_property_region(MAT_PROPERTY_REGION* region);
struct MatPropertyRegionRelease {
  void operator()(MAT_PROPERTY_REGION* region) const { release_mat_property_region(region); }
};
// A region and its id list, released under their trace names.
using VX_MatPropertyRegion = std::unique_ptr<MAT_PROPERTY_REGION, MatPropertyRegionRelease>;
// Reads count material ids (each >= 1) as words after the "* MAT_IDS *" line, over as
// many lines as needed.
VX_MatPropertyRegion read_mat_property_region(VX_TextFile* input, int count);

// Reads the thin-element card and its material ids; the card is checked and echoed,
// and nothing keeps its values.
void read_thin_criterion(VX_TextFile* input);

// The property set of the run's analysis, for the lookups by id; set by whoever makes
// the analysis's set and cleared when it is deleted.
extern VX_PropertiesSet* current_properties;

// The solid material with the id (the first in list order). An unknown id writes
// "***** mat_property %d is not found. \n" to "check" and "stderr" and stops the job
// with code 1; a non-empty asker names the card field that gave the id ("MAT_ID, Line 84
// of file input, ...") in "***** mat_property %d is not found (the ASKER): no material
// card has this MAT_ID. \n".
VX_MagneticSolidProperty* get_mat_property(int id, const std::string& asker = std::string());
// The material of that MAT_ID, or nullptr where no material card has it.
VX_MagneticSolidProperty* mat_property_or_null(int id);

// Gives every solid material's model its curves.
void attach_bh_curves(VX_BH_Curves* curves, VX_SolidProperties* solids);
