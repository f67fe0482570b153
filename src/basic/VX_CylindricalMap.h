#pragma once

#include <cmath>

#include "basic/VX_3dVector.h"

struct VX_GeometrySettings;

// The modified cylindrical map of METRIC_MOD 1: a cell, a face or an edge is interpolated
// in (u, theta, z) = ((x^2 + y^2) / 2, atan2(y, x), z) in place of (x, y, z), so that a
// cell between two cylinders about the z axis, two half-planes through it and two planes
// of constant z is that curved cell. The metrics, the faces, and the nodes that the
// refinement and the second-order conversion add all take their curved geometry from
// here, so they agree on where a curved cell lies.

// Whether the map suits a cell, face or edge with these points (its nodes): no point
// lies within the geometric tolerance of the z axis (strictly closer); every point lies
// farther from the axis than a quarter of the largest distance between two of the
// points across the axis (in the xy plane), since a node nearer the axis than that,
// relative to the size of its cell, has an angle that says little about the cell (the
// apex of a wedge just off the axis); and the points' angles about the axis lie within
// one arc of less than 120 degrees. Then every angle is unambiguous, each node has the
// same angle in every cell that holds it, the cells round a node never wrap round the
// axis, and u is positive wherever a first-order cell is interpolated. A cell that
// fails keeps the Cartesian map, as a cell on the axis does.
bool cylindrical_map_suits(const VX_3dPoint* points, int count,
                           const VX_GeometrySettings& geometry);

// Replaces count points by the map's coordinates (u, theta, z), each angle after the
// first brought within pi of the first one's, so that points across the negative x axis
// are interpolated in one piece.
void to_cylindrical_coordinates(VX_3dPoint* points, int count);

// The point of the map at the weighted sum of the points' coordinates (u, theta, z) as
// to_cylindrical_coordinates gives them: for points that the map suits and weights that
// sum to 1, the point of their curved cell, face or edge (the mean of two nodes at one
// radius lies on their arc). The weighted u must be positive.
VX_3dPoint cylindrical_weighted_point(const VX_3dPoint* points, const double* weights, int count);

// The Cartesian image of interpolated cylindrical quantities at one point, where u > 0:
// the point (r cos theta, r sin theta, z), r = sqrt(2u), and each derivative (du, dtheta,
// dz) of the cylindrical coordinates as the derivative of x, y and z.
struct VX_CylindricalFrame {
  VX_CylindricalFrame(double u, double theta)
      : r(std::sqrt(2.0 * u)), c(std::cos(theta)), s(std::sin(theta)) {}
  VX_3dPoint Point(double z) const { return {r * c, r * s, z}; }
  void Derivative(const double* d, double* out) const {
    out[0] = (c / r) * d[0] - r * s * d[1];
    out[1] = (s / r) * d[0] + r * c * d[1];
    out[2] = d[2];
  }

  double r, c, s;
};
