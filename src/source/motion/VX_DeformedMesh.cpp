#include "source/motion/VX_DeformedMesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "element/VX_CurvedSolidCheck.h"
#include "element/VX_ElementRef.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_CardInput.h"
#include "io/VX_EditFormat.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "prop/VX_PropertiesSet.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"

std::unique_ptr<VX_DeformedMesh> deformed_mesh;

namespace {

constexpr double pi = 3.14159265358979323846;
// Arithmetic allowed on a position beyond the rounding of the file's digits, relative to
// its magnitude: the turns to and from the motion's cylindrical system.
constexpr double position_arithmetic = 1e-12;
constexpr uint8_t region_mask = rigid_flag | deformable_flag;

// The region field (bits 4 and 5) of the material of a solid.
int solid_region(const VX_SolidElementArray& solids, const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return 0;
  const VX_SolidProperties& materials = *current_properties->solids;
  const VX_MagneticSolidProperty* material = nullptr;
  if (!solids.propertyIds) {
    material = materials[solid.property];
  } else {
    for (int k = 0; k < materials.Count() && !material; ++k) {
      if (materials[k]->id == solid.property) material = materials[k];
    }
  }
  return material ? (material->solidFlags & region_mask) >> 4 : 0;
}

// The MAT_ID of a solid's material (its property field when no material is found).
int rigid_material_id(const VX_SolidElementArray& solids, const VX_SolidElement& solid) {
  if (solids.propertyIds || !current_properties || !current_properties->solids) {
    return solid.property;
  }
  const VX_MagneticSolidProperty* material = (*current_properties->solids)[solid.property];
  return material ? material->id : solid.property;
}

void set_region(VX_TextFile* input, const char* title, int count, uint8_t flag) {
  const std::vector<int> ids = read_material_ids(input, title, count);
  const std::string asker = "MAT_IDS, " + card_place(input);
  for (int id : ids) {
    VX_MagneticSolidProperty* material = get_mat_property(id, asker);
    material->solidFlags = static_cast<uint8_t>((material->solidFlags & ~region_mask) | flag);
  }
}

[[noreturn]] void bad_line(const VX_TextFile* file, long line, const char* why) {
  stop_runf(1, StopLog::errors_and_check, "**** Line %ld of file %s %s. Job stops. ****\n", line,
            file->Name().c_str(), why);
}

// A UNIT line of the positions file: a line that names M, MM or UM gives the positions
// in that unit, whatever the mesh card's UNIT (the mesh's nodes are held in metres from
// every source: a mesh file by its unit, the box division by its cards, which are
// metres). Another word would leave the positions in a unit the reader can only guess,
// so it stops the job.
void read_unit(const VX_TextFile* file, long line, const char* word, double& scale) {
  if (word[0] == '\0') return;
  const double metres = unit_word_metres(word);
  if (metres > 0.0) {
    scale = metres;
    return;
  }
  const std::string why = std::string("gives the unit ") + word +
                          ", which is none of M, MM and UM: name the unit of the positions "
                          "that follow, or leave the UNIT line out for the unit of the "
                          "mesh-file card";
  bad_line(file, line, why.c_str());
}

bool rotates(const VX_DeformedMesh& d) { return d.motion && d.motion->Rotates(); }

const VX_Coordinate& axis_of(const VX_DeformedMesh& d) {
  return d.motion->axis ? *d.motion->axis : *global_coordinate;
}

}  // namespace

void read_deformed_mesh(VX_TextFile* input, const MOTION* motion,
                        VX_DeformationInput& deformation) {
  deformed_mesh = std::make_unique<VX_DeformedMesh>();
  VX_DeformedMesh& d = *deformed_mesh;
  d.motion = motion;
  read_card(input,
            "* POSITION0  * POSITION1 * NO_RIGID_MAT_IDS *  NO_DEFORM_MAT_IDS *  "
            "CONTROL_VOLUME_ID *\n",
            "%lf %lf %d %d %d %d");
  double p[2] = {0, 0};
  int v[4] = {0, 0, 0, 0};
  std::sscanf(CARD_INPUT.line, "%lf %lf %d %d %d %d", &p[0], &p[1], &v[0], &v[1], &v[2], &v[3]);
  const long long cards = remaining_card_bytes(input);
  require_fields(input, {{2, p[0] != p[1], "a value other than POSITION0"},
                         {3, v[0] >= 1, "1 or more: a deformation needs rigid materials"},
                         {4, v[1] >= 1, "1 or more: a deformation needs deformable materials"},
                         {3, v[0] <= cards, "no more than the rest of the input holds"},
                         {4, v[1] <= cards, "no more than the rest of the input holds"},
                         {5, v[2] >= 0, "0 or more"},
                         {6, v[3] == 0 || v[3] == 1, "0 or 1"}});
  d.POSITION0 = p[0];
  d.POSITION1 = p[1];
  d.CONTROL_VOLUME_ID = v[2];
  d.writeFlag = v[3];
  deformation.exists = true;
  deformation.controlVolumeId = d.CONTROL_VOLUME_ID;
  if (current_properties && current_properties->solids) {
    VX_SolidProperties& materials = *current_properties->solids;
    for (int k = 0; k < materials.Count(); ++k) materials[k]->solidFlags &= ~region_mask;
  }
  set_region(input, "* RIGID_MAT_IDS *\n", v[0], rigid_flag);
  set_region(input, "* DEFORM_MAT_IDS *\n", v[1], deformable_flag);
}

void set_deform_node_flags(VX_MeshSet* set) {
  for (int i = 0; i < set->DomainCount(); ++i) {
    VX_Mesh* mesh = set->Mesh(i);
    if (!mesh || !mesh->nodes) continue;
    VX_Node* node = mesh->nodes->Array();
    for (int k = 0; k < mesh->nodes->Count(); ++k) node[k].state &= ~VX_Node::OnlyInMovingRegions;
    if (!mesh->solids) continue;
    const VX_SolidElementArray& solids = *mesh->solids;
    // Moving materials first, then the fixed ones clear what they share with them.
    for (const bool moving : {true, false}) {
      for (int e = 0; e < solids.Count(); ++e) {
        const VX_SolidElement& solid = solids[e];
        if ((solid_region(solids, solid) != 0) != moving) continue;
        const int n = element_type_table.Solid(solid.typeIndex).nodes;
        const int* list = solids.nodeList.Array() + solid.nodeStart;
        for (int j = 0; j < n; ++j) {
          uint16_t& state = node[list[j]].state;
          state = moving ? (state | VX_Node::OnlyInMovingRegions)
                         : (state & ~VX_Node::OnlyInMovingRegions);
        }
      }
    }
  }
}

void read_deform_mesh(VX_MeshSet* set, VX_TextFile* file, int meshUnit) {
  VX_CHECK(deformed_mesh != nullptr);
  VX_DeformedMesh& d = *deformed_mesh;
  d.nodes.clear();
  d.nodes1.clear();
  d.solids.clear();
  d.fileName = file->Name();
  d.slot.clear();
  VX_Mesh* mesh = set->OwnMesh();
  d.mesh = mesh && mesh->nodes ? mesh : nullptr;
  if (d.mesh) {
    VX_Node* node = mesh->nodes->Array();
    d.slot.assign(static_cast<size_t>(mesh->nodes->Count()), -1);
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      if (!(node[k].state & VX_Node::OnlyInMovingRegions)) continue;
      d.slot[static_cast<size_t>(k)] = static_cast<int>(d.nodes.size());
      d.nodes.push_back(&node[k]);
      d.nodes1.push_back({node[k].x, node[k].y, node[k].z});
    }
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int e = 0; e < solids.Count(); ++e) {
      const int n = element_type_table.Solid(solids[e].typeIndex).nodes;
      const int* list = solids.nodeList.Array() + solids[e].nodeStart;
      for (int j = 0; j < n; ++j) {
        if (node[list[j]].state & VX_Node::OnlyInMovingRegions) {
          d.solids.push_back(e);
          break;
        }
      }
    }
  }
  d.nodes2 = d.nodes1;
  d.rounding.assign(d.nodes.size(), 0.0);
  d.given.assign(d.nodes.size(), false);
  std::unordered_map<int, size_t> byId;
  byId.reserve(d.nodes.size());
  for (size_t k = 0; k < d.nodes.size(); ++k) byId.emplace(d.nodes[k]->id, k);

  FILE* stream = file->Open("r");
  double scale = mesh_unit_metres(meshUnit);
  char line[512];
  char word[512];
  char second[512];
  long number = 0;
  const long limit = 100000000L;
  VX_EditFormat format;
  bool inGrid = false;
  std::string formatText;
  while (number < limit && std::fgets(line, sizeof line, stream)) {
    ++number;
    if (inGrid) {
      int first = 0;
      if (std::sscanf(line, "%d", &first) == 1 && first == -1) {
        inGrid = false;
        continue;
      }
      int id = 0;
      double xyz[3];
      double unit[3];
      if (!format.ReadNode(line, &id, xyz, unit)) {
        bad_line(file, number,
                 formatText.empty()
                     ? "does not fit the free format of its GRID block: the node id and x, y, "
                       "z separated by blanks, and no further number"
                     : ("does not fit the GRID format " + formatText).c_str());
      }
      const auto found = byId.find(id);
      if (found == byId.end()) continue;
      d.nodes2[found->second] = {xyz[0] * scale, xyz[1] * scale, xyz[2] * scale};
      d.given[found->second] = true;
      d.rounding[found->second] = 0.5 * scale * std::fmax(std::fmax(unit[0], unit[1]), unit[2]);
      if (check_stream) {
        std::fprintf(check_stream, "%10d  %15.5e  %15.5e  %15.5e \n", id, xyz[0], xyz[1], xyz[2]);
      }
      continue;
    }
    word[0] = second[0] = '\0';
    if (std::sscanf(line, "%511s %511s", word, second) < 1) continue;
    if (keyword_equal(word, "UNIT")) {
      read_unit(file, number, second, scale);
    } else if (keyword_equal(word, "GRID")) {
      formatText = second;
      if (formatText.size() > 20 || !format.Parse(second)) {
        bad_line(file, number,
                 ("gives a GRID format that cannot be read: " + formatText +
                  ": after GRID give no layout word for free format (the node id and x, y, "
                  "z separated by blanks) or a fixed-column layout of one integer and three "
                  "reals such as (I8,3E14.5)")
                     .c_str());
      }
      inGrid = true;
    }
  }
  file->Close();

  if (!rotates(d)) return;
  const VX_Coordinate& axis = axis_of(d);
  const double expected = (d.POSITION1 - d.POSITION0) * (pi / 180.0);
  for (size_t k = 0; k < d.nodes.size(); ++k) {
    VX_3dPoint a = {d.nodes1[k][0], d.nodes1[k][1], d.nodes1[k][2]};
    VX_3dPoint b = {d.nodes2[k][0], d.nodes2[k][1], d.nodes2[k][2]};
    axis.GlobalToCylindrical(&a);
    axis.GlobalToCylindrical(&b);
    const double radius = std::fmin(a.x, b.x);
    const double tolerance = 1e-9 + (radius > 0.0 ? 2.0 * std::sqrt(3.0) * d.rounding[k] / radius
                                                  : HUGE_VAL);
    b.y = a.y + turn_between(a.y, b.y, expected, tolerance);
    d.nodes1[k] = {a.x, a.y, a.z};
    d.nodes2[k] = {b.x, b.y, b.z};
  }
}

double turn_between(double from, double to, double expected, double tolerance) {
  const double full = 2.0 * pi;
  const double d = std::remainder(to - from, full);
  if (std::fabs(d) <= tolerance) {
    // A node back at its angle stays, unless the motion itself turns by whole turns:
    // then the body goes round with it, and the steps between see it on the way.
    const double turns = std::nearbyint(expected / full);
    return std::fabs(expected - turns * full) <= 1e-9 ? d + turns * full : d;
  }
  const double nearest = d + full * std::nearbyint((expected - d) / full);
  const double other = nearest + (expected >= nearest ? full : -full);
  const double gap = std::fabs(nearest - expected) - std::fabs(other - expected);
  if (std::fabs(gap) <= 2.0 * tolerance && std::fabs(other) < std::fabs(nearest)) return other;
  return nearest;
}

namespace {

// Collective: a node on a domain cut moves only when it lies in moving regions in every
// domain that holds it, as it does on one process, where all its elements are seen.
void agree_deform_node_flags(VX_MeshSet* set) {
  if (!set->interMeshBoundary) return;
  VX_Mesh* mesh = set->OwnMesh();
  const int count = mesh && mesh->nodes ? mesh->nodes->Count() : 0;
  std::vector<double> fixed(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    fixed[static_cast<size_t>(k)] =
        ((*mesh->nodes)[k].state & VX_Node::OnlyInMovingRegions) ? 0.0 : 1.0;
  }
  set->interMeshBoundary->SumSharedNodeValues(fixed.data(), 1, count);
  for (int k = 0; k < count; ++k) {
    if (fixed[static_cast<size_t>(k)] > 0.0)
      (*mesh->nodes)[k].state &= ~VX_Node::OnlyInMovingRegions;
  }
}

// The global position at POSITION1 of deformable node k.
VX_3dPoint second_position(const VX_DeformedMesh& d, size_t k) {
  VX_3dPoint p = {d.nodes2[k][0], d.nodes2[k][1], d.nodes2[k][2]};
  if (rotates(d)) axis_of(d).CylindricalToGlobal(&p);
  return p;
}

// Collective: every domain that holds a node must place it alike at POSITION1, where
// each process has read its own positions file, which names the nodes by the ids of its
// own domain; the mean over the domains then equals each one's position. A node placed
// differently stops the job naming it, and a moving node that the files of some of the
// domains leave out stops it naming the numbering those files must use.
void check_shared_positions(VX_MeshSet* set) {
  if (!set->interMeshBoundary) return;
  const VX_DeformedMesh& d = *deformed_mesh;
  constexpr size_t width = 6;
  const int count = d.mesh ? d.mesh->nodes->Count() : 0;
  std::vector<double> rows(static_cast<size_t>(count) * width);
  const auto own = [&](int n) {
    const int k = d.slot[static_cast<size_t>(n)];
    const VX_Node& node = (*d.mesh->nodes)[n];
    return k < 0 ? VX_3dPoint{node.x, node.y, node.z} : second_position(d, static_cast<size_t>(k));
  };
  const auto rounding = [&](int n) {
    const int k = d.slot[static_cast<size_t>(n)];
    return k < 0 ? 0.0 : d.rounding[static_cast<size_t>(k)];
  };
  const auto given = [&](int n) {
    const int k = d.slot[static_cast<size_t>(n)];
    return k < 0 || d.given[static_cast<size_t>(k)];
  };
  for (int n = 0; n < count; ++n) {
    const VX_3dPoint p = own(n);
    double* row = &rows[static_cast<size_t>(n) * width];
    row[0] = p.x;
    row[1] = p.y;
    row[2] = p.z;
    row[3] = 1.0;
    row[4] = rounding(n);
    row[5] = given(n) ? 1.0 : 0.0;
  }
  set->interMeshBoundary->SumSharedNodeValues(rows.data(), static_cast<int>(width), count);
  for (int n = 0; n < count; ++n) {
    const double* row = &rows[static_cast<size_t>(n) * width];
    if (row[3] <= 1.0) continue;
    const VX_3dPoint p = own(n);
    if (row[5] > 0.0 && row[5] < row[3]) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Node:%d of Mesh %d, which %g domains share and which moves, is given by "
                "the positions files of only %g of them (this process's file %s %s it): on "
                "several processes each process's file gives the nodes of its own domain by "
                "that domain's ids, those of its \"post_geom\" (the mesh file's ids raised "
                "as its \"check\" says), so one file copied to every run directory leaves "
                "the nodes of the later domains out. Job stops. ****\n",
                (*d.mesh->nodes)[n].id, d.mesh->meshNumber, row[3], row[5], d.fileName.c_str(),
                given(n) ? "gives" : "leaves out");
    }
    const VX_3dPoint mean = {row[0] / row[3], row[1] / row[3], row[2] / row[3]};
    const double size = std::fmax(std::fmax(std::fabs(p.x), std::fabs(p.y)), std::fabs(p.z));
    // Each file rounds each coordinate by at most its own rounding r, so this file and
    // another that place a node alike differ by at most sqrt(3) (r + r_other); the mean
    // of the n domains' positions then lies within sqrt(3) (sum r + (n - 2) r) / n.
    const double allowed = std::sqrt(3.0) * (row[4] + (row[3] - 2.0) * rounding(n)) / row[3] +
                           position_arithmetic * size;
    if (point_distance(&p, &mean) <= allowed) continue;
    stop_runf(1, StopLog::errors_and_check,
              "**** The node positions of file %s of Mesh %d place node:%d, which %g domains "
              "share, at (%g, %g, %g) m, where the domains that share it place it at (%g, %g, "
              "%g) m on average: every process's positions file must place the nodes of the "
              "domain cuts alike, each by the ids of its own domain (those of its "
              "\"post_geom\"). Job stops. ****\n",
              d.fileName.c_str(), d.mesh->meshNumber, (*d.mesh->nodes)[n].id, row[3], p.x, p.y, p.z,
              mean.x, mean.y, mean.z);
  }
}

}  // namespace

void prepare_deformed_mesh(VX_MeshSet* set, int meshUnit) {
  if (!deformed_mesh || deformed_mesh->prepared) return;
  set_deform_node_flags(set);
  agree_deform_node_flags(set);
  // Read once: the first positions are the nodes' coordinates before any step moves them.
  VX_TextFile file("deform_mesh");
  read_deform_mesh(set, &file, meshUnit);
  check_shared_positions(set);
  deformed_mesh->prepared = true;
}

void interpolate_deformed_mesh() {
  if (!deformed_mesh) return;
  VX_DeformedMesh& d = *deformed_mesh;
  const double s = motion_value(d.motion);
  const double t = (s - d.POSITION0) / (d.POSITION1 - d.POSITION0);
  const bool cylindrical = rotates(d);
  for (size_t k = 0; k < d.nodes.size(); ++k) {
    VX_3dPoint p = {d.nodes1[k][0] * (1 - t) + d.nodes2[k][0] * t,
                    d.nodes1[k][1] * (1 - t) + d.nodes2[k][1] * t,
                    d.nodes1[k][2] * (1 - t) + d.nodes2[k][2] * t};
    if (cylindrical) axis_of(d).CylindricalToGlobal(&p);
    d.nodes[k]->x = p.x;
    d.nodes[k]->y = p.y;
    d.nodes[k]->z = p.z;
  }
}

namespace {

// The first edge of a rigid solid whose length at the nodes' present positions differs
// from its length at their first positions by more than the rounding of the digits the
// positions file gives for the two ends (twice over, for a turn interpolated in the
// cylindrical system) and the arithmetic: -1 when every edge keeps its length. For such
// an edge, before and after receive the two lengths.
int changed_rigid_edge(const VX_DeformedMesh& d, const VX_SolidElement& solid, double* before,
                       double* after) {
  const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
  if (!type.edgeNodes) return -1;
  const int* list = d.mesh->solids->nodeList.Array() + solid.nodeStart;
  const VX_Node* node = d.mesh->nodes->Array();
  const auto first = [&](int local) {
    const int n = list[local];
    const int k = d.slot[static_cast<size_t>(n)];
    return k < 0 ? VX_3dPoint{node[n].x, node[n].y, node[n].z}
                 : undeformed_position(d, static_cast<size_t>(k));
  };
  const auto rounding = [&](int local) {
    const int k = d.slot[static_cast<size_t>(list[local])];
    return k < 0 ? 0.0 : d.rounding[static_cast<size_t>(k)];
  };
  const auto now = [&](int local) {
    const VX_Node& p = node[list[local]];
    return VX_3dPoint{p.x, p.y, p.z};
  };
  const auto size = [](const VX_3dPoint& p) {
    return std::fmax(std::fmax(std::fabs(p.x), std::fabs(p.y)), std::fabs(p.z));
  };
  for (int k = 0; k < type.edges; ++k) {
    const int a = type.edgeNodes[k][0] - 1;
    const int b = type.edgeNodes[k][1] - 1;
    const VX_3dPoint a0 = first(a), b0 = first(b), a1 = now(a), b1 = now(b);
    const double l0 = point_distance(&a0, &b0);
    const double l1 = point_distance(&a1, &b1);
    const double allowed = 2.0 * std::sqrt(3.0) * (rounding(a) + rounding(b)) +
                           position_arithmetic * std::fmax(std::fmax(size(a0), size(b0)),
                                                           std::fmax(size(a1), size(b1))) +
                           1e-9 * l0;
    if (std::fabs(l1 - l0) <= allowed) continue;
    *before = l0;
    *after = l1;
    return k;
  }
  return -1;
}

}  // namespace

void check_deformed_solids(int step) {
  if (!deformed_mesh || !deformed_mesh->mesh) return;
  const VX_DeformedMesh& d = *deformed_mesh;
  const VX_SolidElementArray& solids = *d.mesh->solids;
  for (const int e : d.solids) {
    const VX_SolidElement& solid = solids[e];
    if (solid_region(solids, solid) != (rigid_flag >> 4)) continue;
    double before = 0.0, after = 0.0;
    const int edge = changed_rigid_edge(d, solid, &before, &after);
    if (edge < 0) continue;
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const int* list = solids.nodeList.Array() + solid.nodeStart;
    const VX_Node* node = d.mesh->nodes->Array();
    stop_runf(1, StopLog::errors_and_check,
              "**** The node positions of file %s at step %d (motion value %g) change the "
              "shape of Solid element:%d (Mesh %d) of the rigid material MAT_ID %d: its edge "
              "from node:%d to node:%d is %.6g m long at the step and %.6g m in the mesh. A "
              "rigid region must move rigidly (a turn as a turn of the motion's cylindrical "
              "system, not by positions interpolated node by node). Job stops. ****\n",
              d.fileName.c_str(), step, motion_value(d.motion), solid.id, d.mesh->meshNumber,
              rigid_material_id(solids, solid), node[list[type.edgeNodes[edge][0] - 1]].id,
              node[list[type.edgeNodes[edge][1] - 1]].id, after, before);
  }
  VX_SolidFoldFinder finder;
  for (const int e : d.solids) {
    const VX_SolidFold fold = finder.Any(*d.mesh, e);
    if (!fold) continue;
    stop_runf(1, StopLog::errors_and_check,
              "**** The node positions of file %s at step %d (motion value %g) fold an element: "
              "%s. Job stops. ****\n",
              d.fileName.c_str(), step, motion_value(d.motion),
              finder.Describe(*d.mesh, e, fold).c_str());
  }
}

VX_3dPoint undeformed_position(const VX_DeformedMesh& d, size_t k) {
  VX_3dPoint p = {d.nodes1[k][0], d.nodes1[k][1], d.nodes1[k][2]};
  if (rotates(d)) axis_of(d).CylindricalToGlobal(&p);
  return p;
}

namespace {

// The turn R of the polar factorisation A = R S (S symmetric positive definite) of a
// matrix of positive determinant, by Newton's iteration X <- (X + X^-T) / 2 from A
// scaled to determinant 1, which converges quadratically. X^-T is the cofactor matrix
// over the determinant; the cofactor rows are the cross products of the rows. False
// for an A whose determinant is not positive.
bool turn_of(const double A[3][3], double R[3][3]) {
  VX_3dVector rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = {A[i][0], A[i][1], A[i][2]};
  for (int iteration = 0; iteration < 100; ++iteration) {
    VX_3dVector cofactors[3];
    vector_cross(&rows[1], &rows[2], &cofactors[0]);
    vector_cross(&rows[2], &rows[0], &cofactors[1]);
    vector_cross(&rows[0], &rows[1], &cofactors[2]);
    const double det = vector_dot(&rows[0], &cofactors[0]);
    if (!(det > 0.0)) return false;
    if (iteration == 0) {
      const double scale = 1.0 / std::cbrt(det);
      for (VX_3dVector& row : rows) row = scale * row;
      continue;
    }
    double change = 0.0;
    for (int i = 0; i < 3; ++i) {
      const VX_3dVector next = 0.5 * (rows[i] + (1.0 / det) * cofactors[i]);
      const VX_3dVector step = next - rows[i];
      change = std::fmax(change, vector_length(&step));
      rows[i] = next;
    }
    if (change <= 1e-15) break;
  }
  for (int i = 0; i < 3; ++i) {
    R[i][0] = rows[i].x;
    R[i][1] = rows[i].y;
    R[i][2] = rows[i].z;
  }
  return true;
}

}  // namespace

bool moved_solid(const VX_SolidRef& element, VX_RigidMove* move) {
  if (!deformed_mesh || !deformed_mesh->mesh || element.index < 0) return false;
  const VX_DeformedMesh& d = *deformed_mesh;
  if (element.solids != d.mesh->solids.get()) return false;
  if (solid_region(*element.solids, element.Element()) != (rigid_flag >> 4)) return false;
  const int n = element.Type()->num_nodes;
  VX_3dPoint first[32], now[32];
  VX_CHECK(n <= 32);
  bool moves = false;
  VX_3dVector c0 = {0.0, 0.0, 0.0}, c1 = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    const int node = element.NodeIndex(i);
    const VX_Node& p = (*d.mesh->nodes)[node];
    const int k = d.slot[static_cast<size_t>(node)];
    now[i] = {p.x, p.y, p.z};
    first[i] = k < 0 ? now[i] : undeformed_position(d, static_cast<size_t>(k));
    moves = moves || k >= 0;
    c0 = c0 + first[i];
    c1 = c1 + now[i];
  }
  if (!moves) return false;
  c0 = (1.0 / n) * c0;
  c1 = (1.0 / n) * c1;
  // The turn that best fits the first positions to the present ones about the centres
  // is the orthogonal factor of sum (p - c1) (p0 - c0)^T.
  double A[3][3] = {};
  for (int i = 0; i < n; ++i) {
    const VX_3dVector a = now[i] - c1, b = first[i] - c0;
    const double u[3] = {a.x, a.y, a.z}, v[3] = {b.x, b.y, b.z};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) A[r][c] += u[r] * v[c];
    }
  }
  VX_RigidMove found;
  if (!turn_of(A, found.R)) return false;
  found.shift = c1 - found.Turn(c0);
  *move = found;
  return true;
}

void write_deform_mesh(VX_MeshSet* set, const VX_GeometrySettings& geometry) {
  VX_Mesh* mesh = set->DomainCount() > 0 ? set->Mesh(0) : nullptr;
  if (!mesh || !mesh->controlVolumes || !mesh->nodes) return;
  VX_ControlSolidElementArray& controls = *mesh->controlVolumes;
  const VX_Node* node = mesh->nodes->Array();
  const double widen = geometry.distanceJudge;
  for (int e = 0; e < controls.Count(); ++e) {
    VX_ControlSolidElement& control = controls[e];
    const int n = element_type_table.Solid(control.typeIndex).nodes;
    const int* list = controls.nodeList.Array() + control.nodeStart;
    for (int j = 0; j < n; ++j) {
      const double c[3] = {node[list[j]].x, node[list[j]].y, node[list[j]].z};
      for (int a = 0; a < 3; ++a) {
        if (c[a] < control.box[a].min) control.box[a].min = c[a];
        if (c[a] > control.box[a].max) control.box[a].max = c[a];
      }
    }
    for (VX_Interval<double>& side : control.box) {
      side.min -= widen;
      side.max += widen;
    }
  }
  publish_control_volumes(controls.Count(), controls.Count() >= 1 ? controls.Array() : nullptr);
}

void publish_control_volumes(int count, VX_ControlSolidElement* records) {
  if (!deformed_mesh) return;
  deformed_mesh->controlCount = count;
  deformed_mesh->controls = records;
}
