/*
 * Sets up a mesh with its names and potential interfaces, keeps its id ranges in step with its
 * elements and marks nodes by the materials around them. The element id range is derived from the
 * ranges of the element arrays: the Update methods rebuild it, the joining ones only enlarge it,
 * and a shift moves ids and ranges together. Questions about materials go to the run's services,
 * which must be set before Run is called. Marking nodes needs node lists that hold indices and
 * properties that are already resolved.
 */
#include "mesh/core/VX_Mesh.h"

#include <cstdio>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"

namespace {

// Sets state bits on the nodes of every element that the test accepts. An element's
// nodes are its node-list segment, which runs up to the next element's segment (the
// last one to the end of the list).
template <class T, class Test>
void mark_element_nodes(const VX_ElementArray<T>& array, VX_NodeArray& nodes, uint16_t bits,
                        Test accepts) {
  VX_CHECK(array.propertyIds == 0);
  const int count = array.Count();
  const int listCount = array.nodeList.Count();
  for (int e = 0; e < count; ++e) {
    if (!accepts(array[e].property)) continue;
    const int start = array[e].nodeStart;
    // Relies on the segments lying in element order: with starts 0, 4, 10 and a list of 16, the
    // elements own entries 0-3, 4-9 and 10-15.
    const int end = e + 1 < count ? array[e + 1].nodeStart : listCount;
    VX_CHECK(start >= 0 && start <= end && end <= listCount);
    for (int k = start; k < end; ++k) {
      const int node = array.nodeList[k];
      VX_CHECK(node >= 0 && node < nodes.Count());
      // Bits are only added, so a node shared by elements of different materials keeps each mark
      // it gets.
      nodes[node].state |= bits;
    }
  }
}

}  // namespace

VX_PrimitiveMesh::VX_PrimitiveMesh(int number)
    : nodes(std::make_unique<VX_NodeArray>()),
      edges(std::make_unique<VX_EdgeElementArray>()),
      solids(std::make_unique<VX_SolidElementArray>()),
      facets(std::make_unique<VX_FaceElementArray>()),
      lines(std::make_unique<VX_LineElementArray>()),
      points(std::make_unique<VX_PointElementArray>()),
      meshNumber(number) {
  accessor = this;
}

void VX_PrimitiveMesh::ShrinkToFit() {
  nodes->SetCapacity(nodes->Count());
  solids->ShrinkToFit();
  facets->ShrinkToFit();
  lines->ShrinkToFit();
  points->ShrinkToFit();
  edges->SetCapacity(edges->Count());
}

void VX_PrimitiveMesh::JoinElementIdRanges() {
  elementIdRange.Join(*solids);
  elementIdRange.Join(*facets);
  elementIdRange.Join(*lines);
  elementIdRange.Join(*points);
}

VX_Mesh::VX_Mesh(int number, VX_MeshRunServices* run)
    : VX_PrimitiveMesh(number),
      minimumNodeDistance(DBL_MAX),
      surfaceFacets(std::make_unique<VX_FacetElementArray>(this)),
      perKindFacets(std::make_unique<PerKindFacetArrays>(this)),
      runServices(run) {
  VX_CHECK(number >= -1);
  // A mesh numbered -1 stops here, without name or interfaces, until SetMeshNumber supplies them.
  // For the others runServices is already set by now, so SetNames can ask about the run.
  if (number == -1) return;
  SetNames(number);
  if (number > 0 && StatorRotorRun()) motionIndex = number;
  potentialInterfaces = std::make_unique<VX_PotentialInterfaces>(this, potential_interface_count);
}

// Defined here because the unique_ptr members need the complete VX_GapElementSet and
// VX_PotentialInterfaces, which the header only declares.
VX_Mesh::~VX_Mesh() = default;

bool VX_Mesh::StatorRotorRun() const {
  return runServices && runServices->AnalysisType().displacement2;
}

VX_MeshRunServices& VX_Mesh::Run() const {
  VX_CHECK(runServices != nullptr);
  return *runServices;
}

void VX_Mesh::SetNames(int n) {
  meshNumber = n;
  if (n == 0) {
    std::snprintf(name, sizeof name, "%s", StatorRotorRun() ? "Stator Mesh" : "Global Mesh");
    fileBaseName = "pre_geom";
  } else {
    // Fits the 24 bytes of name: 10 characters of text, at most 10 digits for a positive int and
    // the terminator make 21.
    std::snprintf(name, sizeof name, "Rotor Mesh%d", n);
    fileBaseName = "rotor_mesh";
  }
}

void VX_Mesh::SetMeshNumber(int n) {
  VX_CHECK(n >= 0);
  SetNames(n);
  // Replaces the earlier interfaces together with the faces they held; their number is the current
  // potential_interface_count.
  potentialInterfaces = std::make_unique<VX_PotentialInterfaces>(this, potential_interface_count);
}

void VX_Mesh::ShrinkToFit() {
  VX_PrimitiveMesh::ShrinkToFit();
  if (controlVolumes) controlVolumes->ShrinkToFit();
}

void VX_Mesh::MaxIds(int solidMaterialMaxId, int& materialMax, int& nodeMax,
                     int& elementMax) const {
  if (nodes->max > nodeMax) nodeMax = nodes->max - 1;
  if (elementIdRange.max > elementMax) elementMax = elementIdRange.max - 1;
  if (solidMaterialMaxId > materialMax) materialMax = solidMaterialMaxId;
}

void VX_Mesh::UpdateElementIdRange() {
  // Assignment drops the old range, so the result can also shrink; the joins that follow can only
  // widen it.
  elementIdRange = *solids;
  elementIdRange.Join(*facets);
  elementIdRange.Join(*lines);
  elementIdRange.Join(*points);
}

void VX_Mesh::UpdateIdRanges() {
  UpdateElementIdRange();
  if (!controlVolumes) return;
  if (runServices) {
    const int count = controlVolumes->Count();
    runServices->PublishControlVolumes(count, count >= 1 ? controlVolumes->Array() : nullptr);
  }
  elementIdRange.Join(*controlVolumes);
}

void VX_Mesh::WidenElementIdRange() {
  JoinElementIdRanges();
  if (controlVolumes) elementIdRange.Join(*controlVolumes);
}

bool VX_Mesh::CheckElementIdRanges() const {
  solids->CheckIdRange();
  facets->CheckIdRange();
  lines->CheckIdRange();
  points->CheckIdRange();
  if (controlVolumes) controlVolumes->CheckIdRange();
  // Starts from an empty range, so a range left too wide by removed elements shows up as a
  // difference. Only min and max are compared.
  VX_IdRange joined;
  joined.Join(*solids);
  joined.Join(*facets);
  joined.Join(*lines);
  joined.Join(*points);
  if (controlVolumes) joined.Join(*controlVolumes);
  return elementIdRange.min == joined.min && elementIdRange.max == joined.max;
}

void VX_Mesh::ShiftElementIds(int shift) {
  solids->ShiftIds(shift);
  facets->ShiftIds(shift);
  lines->ShiftIds(shift);
  points->ShiftIds(shift);
  if (controlVolumes) controlVolumes->ShiftIds(shift);
  // An empty range has INT_MAX as its minimum, which a positive shift would overflow.
  if (!elementIdRange.IsEmpty()) elementIdRange.Shift(shift);
  // Shifts add up: 100 and then 50 leave 150 here.
  places.elementShift += shift;
  if (check_stream) {
    std::fprintf(check_stream,
                 " *********** Element ids of Mesh %d are added by shift=%d . ******\n",
                 meshNumber, shift);
  }
}

void VX_Mesh::ShiftNodeIds(int shift) {
  if (nodes->Count() > 0) nodes->Shift(shift);
  for (int i = 0; i < nodes->Count(); ++i) (*nodes)[i].id += shift;
  places.nodeShift += shift;
  if (check_stream) {
    std::fprintf(check_stream, " *********** Node ids of Mesh %d are added by shift=%d . ******\n",
                 meshNumber, shift);
  }
}

int VX_Mesh::GapElementCount() const { return gapData ? gapData->gapElements.Count() : 0; }

void VX_Mesh::CountThinConductorFacets() {
  // Returning before Run lets a mesh without facets do without the run's services.
  if (facets->Count() == 0) return;
  VX_CHECK(facets->propertyIds == 0);
  VX_MeshRunServices& run = Run();
  for (int i = 0; i < facets->Count(); ++i) {
    if (run.FaceIsThinConductor((*facets)[i].property)) ++thinConductorFacetCount;
  }
}

void VX_Mesh::MarkConductorNodes() {
  if (solids->Count() > 0) {
    VX_MeshRunServices& run = Run();
    mark_element_nodes(*solids, *nodes, VX_Node::Conductor,
                       [&run](int p) { return run.SolidIsConductor(p); });
  }
  if (facets->Count() > 0) {
    VX_MeshRunServices& run = Run();
    mark_element_nodes(*facets, *nodes, VX_Node::Conductor,
                       [&run](int p) { return run.FaceIsConductor(p); });
  }
}

void VX_Mesh::MarkDielectricNodes() {
  if (solids->Count() == 0) return;
  VX_MeshRunServices& run = Run();
  mark_element_nodes(*solids, *nodes, VX_Node::Dielectric,
                     [&run](int p) { return run.SolidHasPermittivity(p); });
}

void VX_Mesh::SetElementMeshNumber() {
  // The record takes the number as 16 bits, so a mesh number above 32767 would not fit.
  for (int i = 0; i < solids->Count(); ++i) (*solids)[i].meshNumber = static_cast<int16_t>(meshNumber);
}
