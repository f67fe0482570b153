/*
 * Ties the faces of a periodic boundary that lie in different mesh domains, and holds the shifts,
 * turns and screws that map one face onto the other. CollectNodes prepares a domain's nodes and
 * their images, and ExchangeNodes sends them round the processes and stores the matches in the own
 * extrusion, sources in neighbours and images in imageNeighbours. Edges, facets and marks follow
 * over the ring in both roles. Paired items get flags in the mesh, which the sign methods read
 * later, so marking has to come before signing.
 */
#include "boundary/intermesh/VX_Cyclic.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_FixedLines.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_NodePotentials.h"

namespace {

constexpr double degree = 0.017453292519943295;
// The sector angle (radians) above which a rotation is taken for a full turn: 1.999 pi.
constexpr double full_turn = 6.280043714525997;
constexpr double two_pi = 6.283185307179586;

// (x, y) turned by the angle of cosine c and sine s; z as it is.
void rotate(const double p[3], double c, double s, double out[3]) {
  // Both results are computed before out is written, so p and out may be the same array.
  const double x = p[0] * c - p[1] * s;
  const double y = p[0] * s + p[1] * c;
  out[0] = x;
  out[1] = y;
  out[2] = p[2];
}

// The own mesh items of a neighbour-mesh array, marked as sources (kind 0) or images
// (the symmetricity): relation bit, kind and relation sign, except the items of the
// mesh's own periodic map.
void mark_nodes(VX_Mesh& mesh, const VX_PointerArray<VX_NeighborMesh>& list, int kind,
                bool images) {
  for (int k = 0; k < list.Count(); ++k) {
    const VX_PutGetIndices<int>& pairs = *list[k]->nodePairs;
    for (int p = 0; p < pairs.Count(); ++p) {
      VX_Node& node = (*mesh.nodes)[pairs[p]];
      // Items of the mesh's own periodic map keep the state they have; the relation between
      // domains must not overwrite it.
      if (node.linkFlags & VX_Node::OnPeriodic) continue;
      node.linkFlags |= VX_Node::OnInterMeshPeriodic;
      // Clears the old relation bits before setting new ones, so marking the same node again gives
      // the same result. An image takes the low two bits of kind, a source takes 0.
      node.state = static_cast<uint16_t>((node.state & ~VX_Node::PeriodicSignMask) |
                                         static_cast<uint16_t>(images ? kind & 3 : 0));
      node.relationSign = images ? 0 : 1;
    }
  }
}

// Works as mark_nodes does, but an edge gets no relation sign here, and the orientation held in
// the signed pair index is not used.
void mark_edges(VX_Mesh& mesh, const VX_PointerArray<VX_NeighborMesh>& list, int kind,
                bool images) {
  for (int k = 0; k < list.Count(); ++k) {
    const VX_PutGetIndices<SIGNED_INDEX>& pairs = *list[k]->edgePairs;
    for (int p = 0; p < pairs.Count(); ++p) {
      VX_EdgeElement& edge = (*mesh.edges)[pairs[p].index];
      if (edge.flags & VX_EdgeElement::OnPeriodic) continue;
      edge.flags |= VX_EdgeElement::OnInterMeshPeriodic;
      edge.state = static_cast<uint16_t>((edge.state & ~VX_EdgeElement::PeriodicSignMask) |
                                         static_cast<uint16_t>(images ? kind & 3 : 0));
    }
  }
}

// Cuts the pair lists of a neighbour-mesh array to their counts.
void shrink(VX_PointerArray<VX_NeighborMesh>& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list[i]) list[i]->ShrinkToFit();
  }
  list.SetCapacity(list.Count());
}

}  // namespace

VX_Cyclic::VX_Cyclic() { periodic = 1; }

VX_Cyclic::~VX_Cyclic() = default;

// Value form of TransformPoint. The result starts as the point itself, so a transform that writes
// nothing would return the point unchanged.
VX_3dPoint VX_Cyclic::Image(const VX_3dPoint& point) const {
  const double p[3] = {point.x, point.y, point.z};
  double out[3] = {point.x, point.y, point.z};
  TransformPoint(p, out);
  return {out[0], out[1], out[2]};
}

// Prepares the two arrays that ExchangeNodes sends: the nodes of the own surface and their images
// under TransformPoint. A process without an own extrusion, or one without nodes, has nothing to
// prepare.
void VX_Cyclic::CollectNodes() {
  VX_InterfaceExtruction* own = OwnExtrusion();
  if (!own || !own->nodes) return;
  // The pairing between the domains looks at the items the pairing within the mesh
  // looked at: the surface before any periodic or inter-mesh facet was taken. A domain
  // whose elements touch a periodic face along an edge or at a node only holds that
  // item through facets of the cut, which the inter-mesh boundary has taken by now;
  // every domain that holds a copy of an item must pair it, or the domains holding its
  // partner would not all share its unknown.
  const VX_Mesh& mesh = *own->mesh;
  if (mesh.periodicSurfaceKept) {
    auto kept = std::make_unique<SimpleMesh::NodeArray>();
    kept->Reserve(static_cast<int>(mesh.periodicSurfaceNodes.size()));
    for (const int32_t v : mesh.periodicSurfaceNodes) {
      const VX_Node& n = (*mesh.nodes)[v];
      // The mesh index v travels with the coordinates, so a match found by position leads back to
      // the mesh node.
      kept->Append(SimpleMesh::Node(n.x, n.y, n.z, v));
    }
    kept->BuildSearchTree();
    own->nodes = std::move(kept);
    // The edge candidates are replaced along with the nodes, so both come from the same kept
    // surface.
    own->candidateEdges = mesh.periodicSurfaceEdges;
    own->candidateEdgesSet = true;
  }
  const SimpleMesh::NodeArray& nodes = *own->nodes;
  own->imageNodes = std::make_unique<SimpleMesh::NodeArray>();
  own->imageNodes->Reserve(nodes.Count());
  for (int i = 0; i < nodes.Count(); ++i) {
    const double p[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
    double q[3];
    TransformPoint(p, q);
    // An image carries the mesh index of the node it was made from, so a hit on the image names
    // its source.
    own->imageNodes->Append(SimpleMesh::Node(q[0], q[1], q[2], nodes[i].index));
  }
  own->imageNodes->BuildSearchTree();
}

// Pairs nodes between domains in two passes over the ring, then counts the ties, marks the nodes
// and releases the node arrays. Processes without an own extrusion still go through every stage,
// sending null, because the exchanges and barriers involve them too.
void VX_Cyclic::ExchangeNodes(const VX_GeometrySettings& geometry) {
  VX_InterfaceExtruction* own = OwnExtrusion();
  if (own && own->nodes) {
    // Under a half turn every pair is found in both passes, with opposite roles; each
    // process keeps the one of its nodes' mutual sides, which all processes agree on.
    // The side is that of the face the node lies on (MutualPairSide), as within the mesh.
    const SimpleMesh::NodeArray& nodes = *own->nodes;
    // Entries run parallel to nodes, and -1 means that the node does not lie on a mutual pair.
    std::vector<int8_t> sides(static_cast<size_t>(nodes.Count()), -1);
    std::vector<VX_3dPoint> inside;
    bool mutual = false;
    for (int i = 0; i < nodes.Count(); ++i) {
      const VX_3dPoint point = {nodes[i].x, nodes[i].y, nodes[i].z};
      if (!OnMutualPair(point, geometry.distanceJudge)) continue;
      // The inside points are fetched at the first node that needs them, so a boundary without
      // mutual pairs does not pay for them.
      if (inside.empty()) inside = own->mesh->NodeInsidePoints();
      sides[static_cast<size_t>(i)] = static_cast<int8_t>(MutualPairSide(
          point, inside[static_cast<size_t>(nodes[i].index)], geometry.distanceJudge));
      mutual = true;
    }
    // Handed over only when at least one node has a side; otherwise mutualSides stays as it was.
    if (mutual) own->mutualSides = std::move(sides);
  }
  // Pass 0: the images of the sender's nodes against the receiver's nodes (the sender
  // holds the sources); pass 1: the sender's nodes against the receiver's images.
  for (int pass = 0; pass < 2; ++pass) {
    for (int stage = 1; stage <= StageCount(); ++stage) {
      // Nodes go to the destination and come in from the source. The matches then travel the
      // opposite way, so each sender learns which of its nodes were matched. A partner of -1 means
      // there is none in this stage.
      const VX_StagePartners partners = Partners(stage);
      const SimpleMesh::NodeArray* sent =
          own ? (pass == 0 ? own->imageNodes.get() : own->nodes.get()) : nullptr;
      VX_SimpleArray<SimpleMesh::Node> received;
      exchangeArray<SimpleMesh::Node>(sent, partners.destination, &received, partners.source);
      mpi_barrier();
      // A periodic image lies in the body of its source: the nodes of a stator domain
      // and of a rotor domain, which coincide at the ends of the gap while the rotor is
      // at rest, never pair.
      std::unique_ptr<VX_PutGetIndices<int>> reply;
      if (own && partners.source != -1 && received.Count() > 0 &&
          SameBody(partners.source, process_rank)) {
        // The flag pass == 0 tells the matcher that the received nodes are images, to be compared
        // with its own nodes rather than with its own images.
        reply =
            own->MatchPeriodicNodes(partners.source, received, symmetricity, pass == 0, geometry);
      }
      // The match is done, so the received nodes are dropped before the reply is exchanged.
      received.SetCapacity(0);
      auto returned = std::make_unique<VX_PutGetIndices<int>>();
      exchangeArray<int>(reply.get(), partners.source, returned.get(), partners.destination);
      mpi_barrier();
      if (!own || partners.destination == -1 || returned->Count() == 0) continue;
      VX_PointerArray<VX_NeighborMesh>& list = pass == 0 ? own->neighbours : own->imageNeighbours;
      // The pairs are filed under the role that this process played as sender: sources in pass 0,
      // images in pass 1. If the partner already has a record on that side, the pairs are appended
      // to it; otherwise a new record takes over the returned list.
      VX_NeighborMesh* neighbour =
          SideNeighbour(own, pass == 0 ? Side::Sources : Side::Images, partners.destination);
      if (neighbour) {
        for (int p = 0; p < returned->Count(); ++p) neighbour->nodePairs->Append((*returned)[p]);
      } else {
        list.Append(new VX_NeighborMesh(process_rank, partners.destination, std::move(returned)));
      }
    }
  }
  if (!own) return;
  // A node paired with its own copy in another domain (on a rotation axis) ties nothing.
  for (const VX_PointerArray<VX_NeighborMesh>* list : {&own->neighbours, &own->imageNeighbours}) {
    for (int k = 0; k < list->Count(); ++k) {
      const VX_PutGetIndices<int>& pairs = *(*list)[k]->nodePairs;
      for (int p = 0; p < pairs.Count(); ++p) {
        const VX_Node& node = (*own->mesh->nodes)[pairs[p]];
        const VX_3dPoint point = {node.x, node.y, node.z};
        const VX_3dPoint image = Image(point);
        // One axis beyond the tolerance is enough to count the pair as a tie. The count goes by
        // pairs, so a node paired with two domains adds 2.
        if (std::fabs(image.x - point.x) > geometry.distanceJudge ||
            std::fabs(image.y - point.y) > geometry.distanceJudge ||
            std::fabs(image.z - point.z) > geometry.distanceJudge) {
          ++tiedNodes;
        }
      }
    }
  }
  // Marking waits until both passes have filled their lists, and the node arrays are released last
  // because the passes send from them.
  MarkPairedNodes();
  own->ReleaseNodes();
}

// Sources are marked first and images second, so a node found in both lists ends as an image. With
// symmetricity 1 its relation bits are then 1 and its relationSign is 0.
void VX_Cyclic::MarkPairedNodes() {
  VX_InterfaceExtruction* own = OwnExtrusion();
  if (!own) return;
  mark_nodes(*own->mesh, own->neighbours, symmetricity, false);
  mark_nodes(*own->mesh, own->imageNeighbours, symmetricity, true);
}

// Keeps the order of MarkPairedNodes, so an edge in both lists also ends as an image.
void VX_Cyclic::MarkPairedEdges() {
  VX_InterfaceExtruction* own = OwnExtrusion();
  if (!own) return;
  mark_edges(*own->mesh, own->neighbours, symmetricity, false);
  mark_edges(*own->mesh, own->imageNeighbours, symmetricity, true);
}

// Runs the ring once for each assignment of roles, so a domain can hold sources, images or both.
// The pair lists are cut to size after both runs, once the edges are marked. The return value is
// numDomains, also on a process without an own extrusion.
int VX_Cyclic::ExchangeEdges() {
  PairEdgesOverRing(Side::Sources, Side::Images);
  PairEdgesOverRing(Side::Images, Side::Sources);
  MarkPairedEdges();
  if (VX_InterfaceExtruction* own = OwnExtrusion()) {
    shrink(own->neighbours);
    shrink(own->imageNeighbours);
  }
  return numDomains;
}

void VX_Cyclic::ExchangeFacets() {
  const VX_InterfaceExtruction* own = OwnExtrusion();
  // Looks the facet set up afresh at each call, since the set may not exist before the pairing and
  // may have been created by it. A missing set counts as 0.
  const auto paired = [own] {
    const VX_FacetElementArray* set =
        own && own->mesh->perKindFacets ? (*own->mesh->perKindFacets)[FacetKind::InterMeshPeriodic]
                                        : nullptr;
    return set ? set->Count() : 0;
  };
  const int before = paired();
  PairFacetsOverRing(Side::Images, Side::Sources, true);
  PairFacetsOverRing(Side::Sources, Side::Images, true);
  // Adds only the growth of this call: a set that goes from 12 to 20 facets adds 8.
  pairedFacets += paired() - before;
}

void VX_Cyclic::ExchangeInterfaceMarks() {
  ExchangeMarksOverRing(Side::Sources, Side::Images);
  ExchangeMarksOverRing(Side::Images, Side::Sources);
}

// Makes the unknowns of image items negative when symmetricity is 1, so that an image takes the
// opposite value of its source. It relies on the flags and relation bits that MarkPairedNodes and
// MarkPairedEdges set. Sources carry relation bits 0 and are passed over.
void VX_Cyclic::SetAntiperiodicSigns(VX_MeshSetPotentials& potentials, bool edges) const {
  VX_MeshPotentials* unknowns = potentials.OwnMeshPotentials();
  if (!unknowns || symmetricity != 1) return;
  // Potentials of one kind of item only (a coil's source edges, its regularisation's
  // nodes) have no unknowns of the other kind to sign.
  if (edges ? dynamic_cast<const VX_EdgePotentials*>(unknowns) == nullptr
            : dynamic_cast<const VX_NodePotentials*>(unknowns) == nullptr) {
    return;
  }
  VX_Mesh& mesh = *unknowns->mesh;
  const auto negate = [](VX_PotentialRef potential) {
    int count = 0;
    const VARIABLE* v = potential.Variables(count);
    // An item without variables has no coefficient to sign.
    if (count == 0) return;
    VX_SimpleArray<VARIABLE>& variables = *potential.owner->variables;
    // Variables returns a const pointer into the owner's array, so the offset from the start of
    // the array gives the index for writing.
    VARIABLE& first = variables[static_cast<int>(v - variables.Array())];
    // Taking the negative of the magnitude makes a repeated call harmless: 1 becomes -1 and then
    // stays -1, where a plain negation would flip it back.
    first.coefficient = -std::fabs(first.coefficient);
  };
  if (edges) {
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh.edges)[e];
      // Both tests are needed: the flag says that the item is paired between domains, and the
      // relation bits say that it is an antiperiodic image.
      if ((edge.flags & VX_EdgeElement::OnInterMeshPeriodic) &&
          (edge.state & VX_EdgeElement::PeriodicSignMask) == 1) {
        negate(unknowns->EdgePotential(e));
      }
    }
  } else {
    for (int n = 0; n < mesh.nodes->Count(); ++n) {
      const VX_Node& node = (*mesh.nodes)[n];
      if ((node.linkFlags & VX_Node::OnInterMeshPeriodic) &&
          (node.state & VX_Node::PeriodicSignMask) == 1) {
        negate(unknowns->NodePotential(n));
      }
    }
  }
}

void VX_Cyclic::SetAntiperiodicEdgeSigns(VX_MeshSetPotentials& potentials) const {
  SetAntiperiodicSigns(potentials, true);
}

void VX_Cyclic::SetAntiperiodicNodeSigns(VX_MeshSetPotentials& potentials) const {
  if (!potentials.EdgeOnlyOption()) SetAntiperiodicSigns(potentials, false);
}

// Lists the shared node unknowns once for each role of this domain and then sets the signs. A
// later call of SetAntiperiodicNodeSigns does not undo them.
void VX_Cyclic::MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials != nullptr);
  ListSharedUnknowns(*potentials, false, true, Side::Images, Side::Sources);
  ListSharedUnknowns(*potentials, false, true, Side::Sources, Side::Images);
  SetAntiperiodicSigns(*potentials, false);
}

void VX_Cyclic::MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int, int) {
  VX_CHECK(potentials != nullptr);
  ListSharedUnknowns(*potentials, true, true, Side::Images, Side::Sources);
  ListSharedUnknowns(*potentials, true, true, Side::Sources, Side::Images);
  SetAntiperiodicSigns(*potentials, true);
}

void VX_Cyclic::Print(VX_TextFile* file) {
  VX_CHECK(file != nullptr && file->Stream() != nullptr);
  std::fprintf(file->Stream(), "----------- Cyclic(%d) nodes and edges -----------------------\n",
               ConditionNumber());
}

// Default for boundaries without a map of their own: it yields the zero vector and ignores the
// input. The concrete boundaries below replace it.
void VX_Cyclic::TransformVector(const double[3], double out[3], bool) const {
  out[0] = out[1] = out[2] = 0.0;
}

// Writes nothing, so out keeps what the caller put there.
void VX_Cyclic::ImagePoint(const double[3], double[3], double) const {}

bool VX_Cyclic::IsCompatibleMotion(const VX_MotionComponents&) const { return true; }

std::string VX_Cyclic::CompatibleMotions() const { return "any motion"; }

// Here and in the methods below, a query without a neutral answer ends in VX_UNSUPPORTED, so a
// boundary that is asked for it has to override it.
int VX_Cyclic::SymmetryInfo(SYMMETRY_FLAGS&) const { VX_UNSUPPORTED(); }

void VX_Cyclic::ForceSymmetry(const VX_Mesh&, double*, int*, const VX_GeometrySettings&) const {}

void VX_Cyclic::SetRegularMesh(VX_RegularMeshPeriod&) const { VX_UNSUPPORTED(); }

int VX_Cyclic::PeriodIndex(const double[3], const double[3], const VX_RegularMeshPeriod&,
                           const VX_GeometrySettings&) const {
  VX_UNSUPPORTED();
}

void VX_Cyclic::PeriodicKind(int&, double&) const { VX_UNSUPPORTED(); }

void VX_Cyclic::SurfaceCoordinates(const double[3], double[2]) const { VX_UNSUPPORTED(); }

double VX_Cyclic::PeriodicCoordinate(const double[3]) const { return 0.0; }

double VX_Cyclic::Period() const { VX_UNSUPPORTED(); }

// Wraps once, which is enough while i and j are both below n: n = 4, i = 3, j = 2 gives 5 - 4 = 1.
int VX_Cyclic::CyclicIndex(int n, int i, int j) const {
  const int k = i + j;
  return k < n ? k : k - n;
}

VX_TransitionalPeriodicBoundary::VX_TransitionalPeriodicBoundary(int symmetricity_,
                                                                 const double shift_[3])
    : shift{shift_[0], shift_[1], shift_[2]} {
  symmetricity = symmetricity_;
}

void VX_TransitionalPeriodicBoundary::TransformPoint(const double p[3], double out[3]) const {
  for (int k = 0; k < 3; ++k) out[k] = p[k] + shift[k];
}

// A translation leaves directions alone, forward or backward, so the last argument has no effect.
void VX_TransitionalPeriodicBoundary::TransformVector(const double v[3], double out[3],
                                                      bool) const {
  for (int k = 0; k < 3; ++k) out[k] = v[k];
}

// k need not be whole: 0.5 lands halfway to the image, and -1 undoes one shift.
void VX_TransitionalPeriodicBoundary::ImagePoint(const double p[3], double out[3], double k) const {
  for (int i = 0; i < 3; ++i) out[i] = p[i] + k * shift[i];
}

// Each moving direction needs a nonzero shift component. A shift of (0, 0, 0.1) accepts motion
// along z and refuses motion along x, and a rotation is refused for every shift.
bool VX_TransitionalPeriodicBoundary::IsCompatibleMotion(const VX_MotionComponents& m) const {
  if ((m.x && shift[0] == 0.0) || (m.y && shift[1] == 0.0) || (m.z && shift[2] == 0.0)) {
    return false;
  }
  return !m.phi;
}

std::string VX_TransitionalPeriodicBoundary::CompatibleMotions() const {
  std::string along;
  const char* names[3] = {"X", "Y", "Z"};
  for (int d = 0; d < 3; ++d) {
    if (shift[d] == 0.0) continue;
    // Joins the directions as in "X or Z"; with a zero shift the text says "none" instead.
    along += along.empty() ? names[d] : std::string(" or ") + names[d];
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "a translation along its shift (%g, %g, %g) m (%s) and no rotation", shift[0],
                shift[1], shift[2], along.empty() ? "none" : along.c_str());
  return text;
}

// The pitch is the length of one division, so ndiv must be set and nonzero beforehand. A period of
// 0.12 with 6 divisions gives 0.02.
void VX_TransitionalPeriodicBoundary::SetRegularMesh(VX_RegularMeshPeriod& record) const {
  record.pitch = Period() / record.ndiv;
}

int VX_TransitionalPeriodicBoundary::PeriodIndex(const double p[3], const double q[3],
                                                 const VX_RegularMeshPeriod& record,
                                                 const VX_GeometrySettings& geometry) const {
  // Compares the addresses, not the coordinates: the same array passed twice is zero steps apart.
  if (p == q) return 0;
  const VX_InfiniteLine line = {{p[0], p[1], p[2]},
                                {p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]}};
  const VX_3dPoint point = {q[0], q[1], q[2]};
  // A point off the line through p along the shift also gives 0, so the result alone does not tell
  // it from a point at zero steps.
  if (!line.Contains(&point, geometry)) return 0;
  double along = 0.0;
  for (int k = 0; k < 3; ++k) along += (q[k] - p[k]) * shift[k];
  // Dividing by the period turns the dot product into a distance, and the 0.1 keeps rounding from
  // losing a step. With shift (0, 0, 0.12), pitch 0.02 and q 0.06 above p: 0.0072 / 0.12 / 0.02 =
  // 3, plus 0.1, truncated to 3.
  return static_cast<int>(along / Period() / record.pitch + 0.1);
}

// The first nonzero component decides, and length keeps its sign: a shift of (0.1, 0.2, 0) gives
// axis 0 and length 0.1. A zero shift leaves both outputs untouched, which is why the callers
// below set them first.
void VX_TransitionalPeriodicBoundary::PeriodicKind(int& axis, double& length) const {
  for (int k = 0; k < 3; ++k) {
    if (shift[k] == 0.0) continue;
    axis = k;
    length = shift[k];
    return;
  }
}

void VX_TransitionalPeriodicBoundary::SurfaceCoordinates(const double p[3], double out[2]) const {
  int axis = 0;
  double length = 0.0;
  PeriodicKind(axis, length);
  // Takes the two coordinates across the periodic axis in cyclic order: axis 0 gives (z, y), axis
  // 2 gives (y, x).
  out[0] = p[(axis + 2) % 3];
  out[1] = p[(axis + 1) % 3];
}

double VX_TransitionalPeriodicBoundary::PeriodicCoordinate(const double p[3]) const {
  int axis = 0;
  double length = 0.0;
  PeriodicKind(axis, length);
  return p[axis];
}

// This is the length of the whole shift and never negative, unlike the signed single component
// that PeriodicKind returns.
double VX_TransitionalPeriodicBoundary::Period() const {
  return std::sqrt(shift[0] * shift[0] + shift[1] * shift[1] + shift[2] * shift[2]);
}

// The initialisers of cosine and sine read angle, so that member has to be declared before them in
// the class.
VX_RotationalPeriodicBoundary::VX_RotationalPeriodicBoundary(int symmetricity_, double angleDegrees)
    : angle(angleDegrees * degree), cosine(std::cos(angle)), sine(std::sin(angle)) {
  symmetricity = symmetricity_;
  // The turn maps each point of the z axis onto itself, so an item there would be related to
  // itself. For a nonzero symmetricity the axis joins the shared list of fixed lines, which is
  // created on first use.
  if (symmetricity_ != 0) {
    if (!A_fixed_lines) A_fixed_lines = std::make_unique<A_FixedLines>();
    A_fixed_lines->Append(z_axis_line);
  }
}

void VX_RotationalPeriodicBoundary::TransformPoint(const double p[3], double out[3]) const {
  rotate(p, cosine, sine, out);
}

// The backward turn is the inverse rotation, which keeps the cosine and changes the sign of the
// sine.
void VX_RotationalPeriodicBoundary::TransformVector(const double v[3], double out[3],
                                                    bool forward) const {
  rotate(v, cosine, forward ? sine : -sine, out);
}

void VX_RotationalPeriodicBoundary::ImagePoint(const double p[3], double out[3], double k) const {
  rotate(p, std::cos(k * angle), std::sin(k * angle), out);
}

// Without a rotation, a motion passes as long as it has no translation. With one, the axis must be
// exactly (0, 0, 1) through the origin; there is no tolerance, and (0, 0, -1) is refused.
bool VX_RotationalPeriodicBoundary::IsCompatibleMotion(const VX_MotionComponents& m) const {
  if (m.x || m.y || m.z) return false;
  if (!m.phi) return true;
  return m.origin.x == 0.0 && m.origin.y == 0.0 && m.origin.z == 0.0 && m.axis.x == 0.0 &&
         m.axis.y == 0.0 && m.axis.z == 1.0;
}

std::string VX_RotationalPeriodicBoundary::CompatibleMotions() const {
  return "a rotation PHI about the z axis through (0, 0, 0) and no translation";
}

// Angles are kept in radians here, while the motion value comes in degrees.
double VX_RotationalPeriodicBoundary::MotionToPeriodic(double value) const {
  return value * degree;
}

int VX_RotationalPeriodicBoundary::SectorCount() const {
  // The quotient can fall just below a whole number, and truncation would then lose a sector. For
  // 90 degrees, 4 + 0.1 is cut to 4.
  return static_cast<int>(two_pi / angle + 0.1);
}

int VX_RotationalPeriodicBoundary::SymmetryInfo(SYMMETRY_FLAGS& record) const {
  const int n = SectorCount();
  record.x = 0;
  record.y = 0;
  // The sign carries the kind of periodicity: four antiperiodic sectors are stored as -4. The z
  // entry of the record is not written here.
  record.rotation = symmetricity == 1 ? -n : n;
  record.reserved = 0;
  return 0;
}

// Completes the forces at nodes on the axis, which the sectors share. Nodes off the axis and nodes
// with factor 0 keep their values. forces holds three components per node, factors one entry per
// node.
void VX_RotationalPeriodicBoundary::ForceSymmetry(const VX_Mesh& mesh, double* forces, int* factors,
                                                  const VX_GeometrySettings& geometry) const {
  VX_CHECK(forces != nullptr && factors != nullptr);
  const int n = SectorCount();
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int i = 0; i < nodes.Count(); ++i) {
    if (factors[i] == 0) continue;
    const VX_3dPoint p = {nodes[i].x, nodes[i].y, nodes[i].z};
    if (!z_axis_line.Contains(&p, geometry)) continue;
    double* f = forces + 3 * static_cast<size_t>(i);
    // Over two or more equally turned sectors the x and y parts cancel, while the z parts add up.
    // With four sectors (1, 2, 3) becomes (0, 0, 12).
    f[0] = 0.0;
    f[1] = 0.0;
    f[2] *= n;
    factors[i] *= n;
  }
}

void VX_RotationalPeriodicBoundary::SetRegularMesh(VX_RegularMeshPeriod& record) const {
  // Converts the velocity in place from degrees to radians, so a second call on the same record
  // would convert it again.
  record.velocity *= degree;
  record.pitch = angle / record.ndiv;
  // The flag is only raised here; for a smaller angle it keeps the value the record came with.
  if (angle > full_turn) record.fullTurn = 1;
}

// The limit lies at 359.82 degrees, so 360 counts as a full turn despite rounding and 359 does
// not.
bool VX_RotationalPeriodicBoundary::IsFullTurn(double angleDegrees) {
  return angleDegrees * degree > full_turn;
}

int VX_RotationalPeriodicBoundary::PeriodIndex(const double p[3], const double q[3],
                                               const VX_RegularMeshPeriod& record,
                                               const VX_GeometrySettings& geometry) const {
  if (p == q) return 0;
  const double rp = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  const double rq = std::sqrt(q[0] * q[0] + q[1] * q[1]);
  const double dr = rq - rp;
  const double dz = q[2] - p[2];
  // A turn keeps radius and height, so points that differ in them cannot be images of each other.
  // The negated comparison also sends NaN distances to 0.
  if (!(dr * dr + dz * dz < geometry.distanceJudgeSquare)) return 0;
  double turn = std::atan2(q[1], q[0]) - std::atan2(p[1], p[0]);
  // atan2 jumps at the negative x axis. From 170 to -170 degrees the difference is -340, which
  // becomes 20; a pitch of 2 degrees then gives 10 steps.
  if (turn < 0.0) turn += two_pi;
  return static_cast<int>(turn / record.pitch + 0.1);
}

// Axis 3 stands for a rotation, beside 0 to 2 for the shifts, and length is then an angle in
// radians.
void VX_RotationalPeriodicBoundary::PeriodicKind(int& axis, double& length) const {
  axis = 3;
  length = angle;
}

// Radius and height do not change under the turn about z, so a point and its rotated image get the
// same pair.
void VX_RotationalPeriodicBoundary::SurfaceCoordinates(const double p[3], double out[2]) const {
  out[0] = std::sqrt(p[0] * p[0] + p[1] * p[1]);
  out[1] = p[2];
}

double VX_RotationalPeriodicBoundary::PeriodicCoordinate(const double p[3]) const {
  return std::atan2(p[1], p[0]);
}

VX_ClawTypePeriodicBoundary::VX_ClawTypePeriodicBoundary(int symmetricity_, double angleDegrees)
    : VX_RotationalPeriodicBoundary(symmetricity_, angleDegrees) {}

int VX_ClawTypePeriodicBoundary::PeriodicQueryA() const { VX_UNSUPPORTED(); }

// Turns the point and mirrors it in the plane z = 0. Two applications restore z and leave a plain
// turn by twice the angle.
void VX_ClawTypePeriodicBoundary::TransformPoint(const double p[3], double out[3]) const {
  rotate(p, cosine, sine, out);
  out[2] = -out[2];
}

void VX_ClawTypePeriodicBoundary::TransformVector(const double v[3], double out[3],
                                                  bool forward) const {
  rotate(v, cosine, forward ? sine : -sine, out);
  // The mirror is its own inverse, so z changes sign in both directions and only the turn depends
  // on forward.
  out[2] = -out[2];
}

void VX_ClawTypePeriodicBoundary::ImagePoint(const double p[3], double out[3], double k) const {
  // A mirror cannot be applied in part, so k must be whole here, unlike in the plain rotation.
  VX_CHECK(k == std::floor(k));
  rotate(p, std::cos(k * angle), std::sin(k * angle), out);
  // An odd number of steps leaves z mirrored. The absolute value makes negative steps work too: -3
  // mirrors, -2 does not.
  if (std::fmod(std::fabs(k), 2.0) == 1.0) out[2] = -out[2];
}

int VX_ClawTypePeriodicBoundary::SymmetryInfo(SYMMETRY_FLAGS& record) const {
  const int n = SectorCount();
  record.x = 0;
  record.y = 0;
  record.z = 0;
  record.rotation = symmetricity == 1 ? -n : n;
  // The plain rotation stores 0 here, so this entry tells the two kinds apart. Unlike there, z is
  // also written.
  record.reserved = 1;
  return 0;
}

// On the axis the map takes (0, 0, z) to (0, 0, -z), so both halves of the axis describe the same
// points. The half below zero is refused, with distanceJudge as tolerance; points off the axis
// pass.
bool VX_ClawTypePeriodicBoundary::AcceptsPoint(const double p[3],
                                               const VX_GeometrySettings& geometry) const {
  const VX_3dPoint point = {p[0], p[1], p[2]};
  return !(z_axis_line.Contains(&point, geometry) && p[2] < -geometry.distanceJudge);
}

// Counts backward where the base class counts forward: n = 4, i = 1, j = 3 gives -2 + 4 = 2.
int VX_ClawTypePeriodicBoundary::CyclicIndex(int n, int i, int j) const {
  const int k = i - j;
  return k < 0 ? k + n : k;
}

// Derives the turn from the shift, one full turn per pitch, so pitch must not be zero. A shift of
// (0, 0, 0.05) with pitch 0.2 turns by a quarter, pi/2. The angle uses the length of the whole
// shift.
VX_HericalPeriodicBoundary::VX_HericalPeriodicBoundary(int symmetricity_, double pitch_,
                                                       const double shift_[3])
    : pitch(pitch_), shift{shift_[0], shift_[1], shift_[2]} {
  symmetricity = symmetricity_;
  const double length = std::sqrt(shift[0] * shift[0] + shift[1] * shift[1] + shift[2] * shift[2]);
  angle = two_pi * length / pitch;
  cosine = std::cos(angle);
  sine = std::sin(angle);
}

void VX_HericalPeriodicBoundary::TransformPoint(const double p[3], double out[3]) const {
  rotate(p, cosine, sine, out);
  // Only the z component of the shift moves the point; the x and y components act through the
  // angle alone.
  out[2] += shift[2];
}

// Directions take the turn but not the advance along z.
void VX_HericalPeriodicBoundary::TransformVector(const double v[3], double out[3],
                                                 bool forward) const {
  rotate(v, cosine, forward ? sine : -sine, out);
}

// Turn and advance scale together, so a fractional k stays on the same screw: 0.5 gives half the
// angle and half the rise.
void VX_HericalPeriodicBoundary::ImagePoint(const double p[3], double out[3], double k) const {
  rotate(p, std::cos(k * angle), std::sin(k * angle), out);
  out[2] += k * shift[2];
}
