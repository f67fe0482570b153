#pragma once

#include <memory>

class VX_Coordinate;
class VX_CylindricalExtrosion;
class VX_TextFile;
struct VX_MeshSettings;

// The layer table of a layered two-dimensional model (GEOMETRY 4): how the section is
// extruded layer by layer. The geometry holds it empty from the GEOMETRY card on; the
// layer reader fills it from "2D_to_3D" during pre-processing and releases its arrays
// (named-allocator blocks) at the end of pre-processing.
struct VX_2dTo3dLayers {
  int NO_LAYERS = 0;      // element layers
  int NO_BASE_MAT = 0;    // base materials
  int NO_SURFS = 0;       // surface definitions
  int NO_LAYER_DATA = 0;  // LAYER_FROM/TO records
  int* base_material_IDs = nullptr;       // NO_BASE_MAT entries
  double* z_coordinates = nullptr;        // NO_LAYERS + 1 layer boundaries
  int** material_IDs = nullptr;           // NO_LAYERS rows of NO_BASE_MAT entries
  int* surface_base_mat_nos = nullptr;    // NO_SURFS entries
  int* surface_mat_nos = nullptr;         // NO_SURFS entries
  int* surface_layer_mat_nos = nullptr;   // NO_SURFS entries
  int EX_DIREC = 0;                       // 0 translation along local z, 1 rotation
  const VX_Coordinate* coordinate = nullptr;  // the system of COORD_ID (not owned)
  bool read = false;                          // the cards have been read (once per process)
};

// Reads the layer cards of file ("2D_to_3D"; opened and closed here) into layers, with
// the arrays from the named allocator. Does nothing when layers has been read before.
// Every rule the cards break is a card error; the boundaries given by LAYER_NO cards
// must reach the last boundary (LAYER_NO = NO_LAYERS + 1 on the last card).
void read_2d_to_3d_layers(VX_2dTo3dLayers* layers, VX_TextFile* file);
// Releases the arrays of layers and sets their pointers to null.
void free_2d_to_3d_layers(VX_2dTo3dLayers* layers);

// The model's geometry as the GEOMETRY card gives it: a three-dimensional model (kind
// 0), a planar section of thickness deltaZ (1), an axisymmetric wedge of angle `angle`
// (2), an axisymmetric section swept in sectors (3) or a section extruded through a
// layer table (4). Every kind but 0 is a two-dimensional mesh translated into three
// dimensions; kinds 1 and 2 stay one element layer thick, with end faces that get
// symmetry planes (endFacePlanes) or a periodic condition.
class VX_Geometry {
 public:
  VX_Geometry();
  VX_Geometry(const VX_Geometry&) = delete;
  VX_Geometry& operator=(const VX_Geometry&) = delete;
  virtual ~VX_Geometry();

  virtual bool IsTwoDimensional() const { return false; }
  virtual bool IsPlanar() const { return false; }
  // Takes the card's parameter (DELTA_Z in metres or DELTA_THETA in degrees) where the
  // kind uses it.
  virtual void SetParameter(double) {}

  int kind = 0;  // the GEOMETRY value 0 to 4 (0 for the sweep data of kind 3)
  // Kind 3: the sector angle and count of the sweep; null otherwise.
  std::unique_ptr<VX_CylindricalExtrosion> extrusion;
  // Kind 4: the layer table (empty until pre-processing reads it); null otherwise.
  std::unique_ptr<VX_2dTo3dLayers> layers;
  double deltaZ = 0.0;  // kind 1: thickness of the section, metres
  double angle = 0.0;   // kind 2 and the sweep data of kind 3: sector angle, radians
  // The node layer being written by the translation into three dimensions: its z
  // coordinate (metres), its angle (radians) with cosine and sine.
  double layerZ = 0.0;
  double layerAngle = 0.0;
  double layerCos = 0.0;
  double layerSin = 0.0;
  // True: symmetry planes on the two end faces; false: a periodic condition joins them.
  bool endFacePlanes = false;
};

// Kinds 0, 3 and 4: the mesh is three-dimensional by the time the system computes.
class VX_3dGeometry : public VX_Geometry {};

// Kind 1: a planar section deltaZ thick.
class VX_2dGeometry : public VX_Geometry {
 public:
  bool IsTwoDimensional() const override { return true; }
  bool IsPlanar() const override { return true; }
  // value: DELTA_Z in metres.
  void SetParameter(double value) override { deltaZ = value; }
};

// Kind 2: an axisymmetric wedge of `angle` radians about the z axis.
class VX_2dCylindricalGeometry : public VX_Geometry {
 public:
  bool IsTwoDimensional() const override { return true; }
  // value: DELTA_THETA in degrees.
  void SetParameter(double value) override;
};

// The sweep count of an axisymmetric section (kind 3): NO_LAYERS sectors; 0 is the
// full turn.
class VX_Extrosion {
 public:
  int numLayers = 0;
};

// The sweep data of kind 3: sector angle and sector count.
class VX_CylindricalExtrosion : public VX_2dCylindricalGeometry, public VX_Extrosion {};

// The model's one geometry object, made by read_geometry; null before the GEOMETRY
// card and in a meshless run.
extern std::unique_ptr<VX_Geometry> model_geometry;

// Reads the GEOMETRY card "%d %lf %d %d" (GEOMETRY, DELTA_Z or DELTA_THETA, NO_LAYERS
// and the end-face value) from input and, unless the run is meshless (MESHLESS of
// settings), makes model_geometry, and sets the geometry kind of settings (0 in a
// meshless run). A kind outside 0 to 4, a parameter of 0 or below for kinds 1 to 3 or
// an angle of 180 degrees or more for kinds 2 and 3, a negative NO_LAYERS, one above 1
// for kinds 1 and 2 (one layer) or above the sectors of a full turn for kind 3 is a card
// error. A fourth value of -1 asks for the periodic end-face condition,
// anything else (a missing value too) for symmetry planes.
void read_geometry(VX_TextFile* input, VX_MeshSettings& settings);

// The kind of model_geometry; 0 when there is none (a meshless run, whose readers treat
// the model as three-dimensional).
int model_geometry_kind();
