#pragma once

#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"
#include "source/regional/VX_RegionalSource.h"

// The value of point_triangle_distance for a point behind the triangle.
constexpr double point_behind_triangle = -999999.0;

class VX_FieldSources;
class VX_TextFile;

// A triangle (a, b, c) with its plane frame: e1 along b - a, n the unit normal of the
// node order, e2 = n x e1, and b and c in that frame.
class TriangleFrame {
 public:
  TriangleFrame(const VX_3dPoint& a, const VX_3dPoint& b, const VX_3dPoint& c);
  // point_triangle_distance of q.
  double Distance(const VX_3dPoint& q, double tolerance) const;

 private:
  VX_3dPoint a, b, c;
  VX_3dVector e1, e2, n;
  double B[2], C[2];
};

// The triangles of a surface, nine coordinates (a, b, c) each, with a bounding-box tree
// over them for the distance search.
class VX_SurfaceTriangles {
 public:
  // Takes the corner coordinates, nine per triangle.
  explicit VX_SurfaceTriangles(std::vector<double> corners);
  int Count() const { return static_cast<int>(corners.size() / 9); }
  // The distance of q from the surface: the least distance of q from the triangles it
  // lies in front of or within the tolerance behind (point_triangle_distance, a value
  // within the tolerance behind counting as 0); -1 when q lies behind every triangle.
  // The tree skips only triangles whose box is farther than the best distance so far,
  // so the result equals the search over every triangle.
  double Distance(const VX_3dPoint& q, double tolerance) const;
  // The same by the search over every triangle.
  double DistanceByEveryTriangle(const VX_3dPoint& q, double tolerance) const;

 private:
  struct Box {
    double lo[3], hi[3];
  };
  struct Node {
    Box box;
    int first, count;  // the triangles of order[first .. first + count)
    int left = -1, right = -1;
  };
  int Build(int first, int count, int depth);
  double TriangleDistance(int t, const VX_3dPoint& q, double tolerance) const;

  std::vector<double> corners;
  std::vector<TriangleFrame> frames;
  std::vector<int> order;
  std::vector<Node> nodes;
};

// The distance of q from the triangle (a, b, c): h = n . (q - a) with n the unit normal
// of the node order (b - a) x (c - a) when q projects into the triangle, else the
// distance to the nearest edge (one whose line q lies outside of and whose span it
// faces, the span widened by the tolerance before its start) or else to the nearest
// corner; -999999 when q lies more than tolerance behind the triangle.
double point_triangle_distance(const VX_3dPoint& a, const VX_3dPoint& b, const VX_3dPoint& c,
                               const VX_3dPoint& q, double tolerance);

// One part of a surface-defined coil: the elements of one material bounded by the
// surfaces S_MAT_ID1 .. S_MAT_ID4. Its two pair potentials run from 0 on S_MAT_ID1 to 1
// on S_MAT_ID3 and from 0 on S_MAT_ID2 to CURRENT on S_MAT_ID4, each node's value the
// ratio of its distances to the two surfaces; J = grad phi1 x grad phi2.
class VX_SDEFCOIL_Region : public VX_SolidElementRegion {
 public:
  // geometry: the run's tolerance of the distances to the surfaces (borrowed).
  VX_SDEFCOIL_Region(VX_MagneticSolidProperty* material, int materialIndex, int sourceId,
                     const VX_GeometrySettings& geometry)
      : VX_SolidElementRegion(material, materialIndex), sourceId(sourceId), geometry(geometry) {}

  // Whether faceMaterialId is one of the four surfaces.
  bool IsSourceFace(int faceMaterialId) const;
  // Gathers the four surfaces' facets of every domain to every process (collective),
  // then gives every node of the own domain's region elements its two pair values. A
  // node with no facet of a pair surface in front of it stops the job naming the
  // source, the part, the surface and the node.
  void CalcPotentials() override;
  // J = grad phi1 x grad phi2 at the point last evaluated in the element's metric.
  void PointCurrentDensity(const VX_MetricSolidRef& element, double* J) const override;

  int S_MAT_ID[4] = {0, 0, 0, 0};
  int sourceId;
  const VX_GeometrySettings& geometry;
  int part = 0;  // 1-based number of the part in its source
  // The pair values of the own mesh's nodes (0 where a node is not in the region).
  std::vector<double> phi[2];
};

// A surface-defined coil (type code 4): parts whose current density follows from two
// pair potentials between their bounding surfaces. It has no time function.
class VX_SDEFCOIL : public VX_RegionalCurrentSource {
 public:
  VX_SDEFCOIL();
  // True when the face material id is a bounding surface of any part.
  bool IsSourceFace(int faceMaterialId) const override;
  bool CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta, double* J,
                      double* loss) override;

 private:
  std::unique_ptr<VX_SolidMetric<VX_MetricSolidRef>> pointMetric;  // made at first use
};

// Reads an SDEFCOIL card (already in CARD_INPUT.line) and its part lines into a new
// source of the container.
void read_sdefcoil_card(VX_FieldSources& sources, VX_TextFile* input);
