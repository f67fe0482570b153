/*
 * Reads the values of edge and node unknowns out of distributed vectors for single mesh items. An
 * item's index leads through the mesh potentials to a potential reference, which is then evaluated
 * on one domain's vector block. The free functions take potentials and vector from the caller,
 * while VX_PotentialField keeps two accessors with one entry per domain. SetPotentials and
 * SetVectors must both have run before EdgeValues, and they fill the own domain's entry alone.
 */
#include "domain/VX_PotentialField.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"

namespace {

// The entry of the edge's mesh, which must be filled.
const VX_PotentialField::Entry& entry_of(const VX_PotentialField::Accessor& accessor,
                                         const VX_ItemRef& edge) {
  // Mesh number and domain number are the same, so it indexes the entries directly. An edge of
  // another domain's mesh finds an unfilled entry and fails the check below.
  const int d = edge.mesh->meshNumber;
  VX_CHECK(d >= 0 && d < static_cast<int>(accessor.entries.size()));
  const VX_PotentialField::Entry& entry = accessor.entries[static_cast<size_t>(d)];
  VX_CHECK(entry.potentials && entry.block);
  return entry;
}

double edge_value(const VX_PotentialField::Accessor& accessor, const VX_ItemRef& edge) {
  const VX_PotentialField::Entry& entry = entry_of(accessor, edge);
  return potential_value(entry.potentials->EdgePotential(edge.index), *entry.block);
}

// The own domain's mesh potentials and vector block, read for an item of the own mesh.
struct OwnDomain {
  VX_MeshPotentials* potentials;
  const VX_Vector<double>* block;
};

OwnDomain own_domain_of(const VX_ItemRef& item, const VX_MeshSetPotentials& potentials,
                        const VX_DomainVectors<double>& vec) {
  // Only the own domain's potentials and block are at hand, so an item of another mesh is refused
  // rather than looked up with a foreign index.
  VX_CHECK(item.mesh && item.mesh->meshNumber == process_rank);
  const OwnDomain own{potentials.OwnMeshPotentials(), vec.GetDomainVector(process_rank)};
  VX_CHECK(own.potentials && own.block);
  return own;
}

}  // namespace

double edge_solution_value(int flag, const VX_ItemRef& edge, const VX_MeshSetPotentials& potentials,
                           const VX_DomainVectors<double>& solution,
                           VX_ASourcePotentials* sources) {
  const OwnDomain own = own_domain_of(edge, potentials, solution);
  const double value = potential_value(own.potentials->EdgePotential(edge.index), *own.block);
  // The sources are used only with a nonzero flag. A solution value of 5 with a source value of 2
  // then gives 3.
  return flag ? value - edge_source_value(sources, edge) : value;
}

double edge_derivative_value(const VX_ItemRef& edge, const VX_MeshSetPotentials& potentials,
                             const VX_DomainVectors<double>& derivatives) {
  const OwnDomain own = own_domain_of(edge, potentials, derivatives);
  return potential_value(own.potentials->EdgePotential(edge.index), *own.block);
}

double node_derivative_value(const VX_ItemRef& node, const VX_MeshSetPotentials& potentials,
                             const VX_DomainVectors<double>& derivatives) {
  const OwnDomain own = own_domain_of(node, potentials, derivatives);
  return potential_value(own.potentials->NodePotential(node.index), *own.block);
}

double edge_vector_value(VX_MeshPotentials& potentials, const VX_ItemRef& edge,
                         const VX_DomainVectors<double>& vec, const VX_SlideRows* slide) {
  // A vector that is not accumulated may hold just a part of a shared unknown's value on this
  // domain.
  VX_CHECK(vec.Accumulated());
  const VX_BlockVector<double>* block = vec.GetDomainVector(edge.mesh->meshNumber);
  VX_CHECK(block);
  // The potentials must be those of the edge's own mesh, since the index counts within that mesh.
  const VX_PotentialRef ref = potentials.EdgePotential(edge.index);
  return slide ? potential_value(ref, *block, *slide) : potential_value(ref, *block);
}

VX_PotentialField::VX_PotentialField(int domains) {
  for (Accessor& accessor : accessors) accessor.entries.resize(static_cast<size_t>(domains));
}

namespace {

// The own domain's entry; null on a process without a domain.
VX_PotentialField::Entry* own_entry(VX_PotentialField::Accessor& accessor) {
  // With 4 domains, ranks 0 to 3 have an entry; any other rank gets null, and the setters then
  // skip the entry.
  if (process_rank < 0 || static_cast<size_t>(process_rank) >= accessor.entries.size())
    return nullptr;
  return &accessor.entries[static_cast<size_t>(process_rank)];
}

}  // namespace

// Both accessors get the same mesh potentials, as the two vectors are laid out over the same
// unknowns.
void VX_PotentialField::SetPotentials(VX_MeshPotentials* potentials) {
  for (Accessor& accessor : accessors) {
    if (Entry* own = own_entry(accessor)) own->potentials = potentials;
  }
}

void VX_PotentialField::SetVectors(VX_DomainVectors<double>* first,
                                   VX_DomainVectors<double>* second) {
  VX_DomainVectors<double>* vectors[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    VX_DomainVectors<double>* v = vectors[k];
    VX_CHECK(v);
    const VX_DomainVectors<double>* vector = v;
    VX_CHECK(vector->Accumulated());
    accessors[k].profile = v->GetProfile();
    // The entry keeps a pointer into the vector, so both vectors must outlive their use here. The
    // profile above is set even on a process without a domain.
    if (Entry* own = own_entry(accessors[k])) own->block = v->GetDomainVector(process_rank);
  }
}

std::pair<double, double> VX_PotentialField::EdgeValues(double x, const VX_ItemRef& edge) const {
  // The second value is divided by -x, so x must not be zero. With x = 2, stored values 3 and 8
  // give 3 and -4.
  return {edge_value(accessors[0], edge), edge_value(accessors[1], edge) / -x};
}

// Works on a filled accessor instead of the potentials and vector that edge_solution_value takes;
// the sources are likewise used only when subtractSource is set.
double edge_field_value(const VX_PotentialField::Accessor& accessor, const VX_ItemRef& edge,
                        bool subtractSource, VX_ASourcePotentials* sources) {
  const double value = edge_value(accessor, edge);
  return subtractSource ? value - edge_source_value(sources, edge) : value;
}
