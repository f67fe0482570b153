#pragma once

#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_ItemValues.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "matrix/block/VX_BlockMatrix.h"

class VX_MeshPotentials;

// The element loops of the magnetic vector potential (edge unknowns, and with the A-Phi
// formulation node unknowns of the conductors) over the mesh of its potentials. Each
// loop makes its element matrix for the largest element of the mesh (the solid
// array's largest edge and node counts, which must be computed), binds every element,
// integrates and adds the result into the own domain's block matrix, whose profile
// must hold every coupling of the potentials. Entries between local edges i and j
// enter with the edge signs s_i s_j, entries between a node and edge i with s_i; items
// without unknowns add nothing. Nothing is communicated.

// The magnetic material and the conductivity of an element from the run's tables (null
// for none); a property outside the table fails a consistency check.
const VX_MagneticMaterial* element_magnetic_material(const VX_MagneticMaterialTable& table,
                                                     const VX_SolidElement& element);
const VX_Conductivity* element_conductivity(const VX_ConductivityTable& table,
                                            const VX_SolidElement& element);

// The curl-curl matrices of the elements whose material has a linear magnetic model
// and is not deformable (elements without a magnetic model are passed over too); the
// node unknowns of A-Phi potentials get no magnetic terms.
void assemble_magnetic_matrix(VX_MeshPotentials& potentials,
                              const VX_MagneticMaterialTable& materials,
                              VX_BlockSymmetricMatrix<double>& matrix);
// The curl-curl matrices of the elements whose material has a linear magnetic model
// and is deformable, at the nodes' current coordinates, each scaled by factor: the
// terms that the linear matrix leaves out of a mesh that deforms, added to the step
// matrix for the step's node positions.
void assemble_deformable_magnetic_matrix(VX_MeshPotentials& potentials,
                                         const VX_MagneticMaterialTable& materials,
                                         VX_BlockSymmetricMatrix<double>& matrix, double factor);
// The curl-curl terms of the elements along a sliding surface (solid flag bit 0) with a
// linear, not deformable material, pair by pair through the matrix's potential-pair
// assembly (which a sliding matrix in sliding mode restricts to the pairs with a slide
// variable and maps to its rows), each scaled by factor. Returns the elements visited.
int assemble_sliding_magnetic_matrix(VX_MeshPotentials& potentials,
                                     const VX_MagneticMaterialTable& materials,
                                     VX_BlockSymmetricMatrix<double>& matrix, double factor);
// The conductivity terms of the conducting elements along a sliding surface over their
// edges, pair by pair as assemble_sliding_magnetic_matrix adds the curl-curl terms (a
// sliding matrix in sliding mode takes the pairs with a slide variable), each scaled by
// factor. Returns the elements visited.
int assemble_sliding_current_matrix(VX_MeshPotentials& potentials,
                                    const VX_ConductivityTable& conductivities,
                                    VX_BlockSymmetricMatrix<double>& matrix, double factor);
// Adds factor x s_i x s_j x M(i, j) for every item i and every j <= i through the
// matrix's potential-pair assembly (AddPotentialPairSymmetric), so that a sliding
// matrix takes only the pairs its mode admits and maps its slide variables to rows.
// M is the packed lower triangle of the n items' matrix, s their signs.
void add_potential_pairs(VX_BlockSymmetricMatrix<double>& matrix, int n,
                         const VX_PotentialRef* potentials, const double* signs,
                         const double* packed, double factor);
// The conductivity matrices of the conducting elements: over the edges, and with
// withNodes over the edges and then the element's nodes (A-Phi potentials).
void assemble_current_matrix(VX_MeshPotentials& potentials,
                             const VX_ConductivityTable& conductivities,
                             VX_BlockSymmetricMatrix<double>& matrix, bool withNodes);

// The Joule heat (W) of one element, w^T M w over the conductivity matrix M, which is
// integrated over the element (its metric must be bound), w the signed time
// derivatives of the element's edge unknowns (V/m times m, from `derivatives`), with
// the A-Phi matrix followed by those of its node unknowns. 0 for an element that does
// not conduct. Pairs with a zero derivative are skipped.
double element_joule_heat(VX_A_CurrentoElementMatrix<VX_MetricSolidRef>& M,
                          const VX_MetricSolidRef& element, VX_ItemValues& derivatives);
double element_joule_heat(VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>& M,
                          const VX_MetricSolidRef& element, VX_ItemValues& derivatives);
