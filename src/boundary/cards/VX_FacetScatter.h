#pragma once

class VX_FaceRef;
class VX_MeshPotentials;

// Adds the local terms of one facet element into w, a dense vector over the unknowns of
// the potentials (n entries): edge term j at the variables of the facet's edge j, with
// the sign of the facet's edge direction against the global edge (+1 where local edge j
// runs from the lower to the higher node index) times each variable's coefficient, and,
// when nodeTerms is not null, node term i at the variables of the facet's node i. Items
// without a potential (fixed at zero) take nothing; a variable outside [0, n) fails the
// consistency check. Local.
void add_facet_terms(VX_MeshPotentials& potentials, const VX_FaceRef& face, const double* edgeTerms,
                     const double* nodeTerms, double* w, int n);
