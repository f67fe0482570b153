/*
 * Builds the load that one coil puts on an analysis through the surface of its reduced-potential
 * region. AssembleLoadVector leads: one sweep over the interface facets sums the analysis load,
 * the right-hand side for the source edge values and the regularisation load. The auxiliary solves
 * follow, and their results feed a correction and a volume term over the solids at the interface.
 * These terms meet in one full block, from which the listed positions are copied into the coil's
 * vector last. The order matters, because the layer term reads edge values that the step before it
 * produces.
 */
#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_SolidMetric.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/vector/VX_SparseVector.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_CoilCurrentCrossings.h"

// ---- The facet integrator

VX_A_SourceMeshPotentials::ElementIntegrator::ElementIntegrator(const VX_COIL& source,
                                                                int sourceMethod,
                                                                bool regularization, int maxEdges,
                                                                int maxNodes)
    : sourceLoad(static_cast<size_t>(maxEdges)),
      bnLoad(sourceMethod != 0 ? static_cast<size_t>(maxEdges) : 0u),
      regularizationLoad(regularization ? static_cast<size_t>(maxNodes) : 0u),
      coil(source),
      method(sourceMethod),
      point(maxEdges) {}

// Zeroes the loads of one facet but leaves points and regularizationMagnitude running, because
// add_interface_loads reads those two as totals after its last facet.
void VX_A_SourceMeshPotentials::ElementIntegrator::Clear() {
  std::fill(sourceLoad.begin(), sourceLoad.end(), 0.0);
  std::fill(bnLoad.begin(), bnLoad.end(), 0.0);
  std::fill(regularizationLoad.begin(), regularizationLoad.end(), 0.0);
}

// Adds one quadrature point to the facet's loads, with one evaluation of the coil's field for them
// all. point.V already carries the surface scale, like the V in ElementMatrix::AddPoint, so
// sourceLoad takes the plain weight w and gathers the integral of (n x W_i) . H.
void VX_A_SourceMeshPotentials::ElementIntegrator::AddPoint(double xi, double eta, double w) {
  ++points;
  point.Evaluate(*ref, xi, eta);
  VX_CHECK(point.edges <= static_cast<int>(sourceLoad.size()));
  VX_3dVector A{0.0, 0.0, 0.0}, B;
  // Method 2 fits the tangential part of A, so it needs A and B at the same point. The other
  // methods need B alone, and A then stays zero and unread.
  if (method == 2) {
    coil.FieldsAt(point.x, &A, &B);
  } else {
    B = coil.FluxDensityAt(point.x);
  }
  const VX_3dVector H = (1.0 / coil_source_mu0) * B;
  for (int i = 0; i < point.edges; ++i) {
    const VX_3dVector v = point.V(i);
    sourceLoad[static_cast<size_t>(i)] += w * vector_dot(&v, &H);
  }
  // largest_interface_faces starts its counts at 1, so this vector has at least one entry whenever
  // regularisation is on. Empty therefore means switched off.
  if (!regularizationLoad.empty()) {
    VX_CHECK(point.nodes <= static_cast<int>(regularizationLoad.size()));
    for (int j = 0; j < point.nodes; ++j) {
      const VX_3dVector u = point.U(j);
      const double value = w * vector_dot(&u, &B);
      regularizationLoad[static_cast<size_t>(j)] += value;
      // Sizes are summed here, not signed values: contributions of +3 and -3 leave a load of 0 but
      // a magnitude of 6, so cancellation does not hide the scale of the terms.
      regularizationMagnitude += std::fabs(value);
    }
  }
  if (method == 1) {
    // The integrand (n . curl W)(B . n) dS is (C / length) (B . m / length) length, which leaves a
    // single division by length.
    const double flux = w * vector_dot(&B, &point.m) / point.length;
    for (int i = 0; i < point.edges; ++i)
      bnLoad[static_cast<size_t>(i)] += point.C[static_cast<size_t>(i)] * flux;
  } else if (method == 2) {
    VX_3dVector mA;
    vector_cross(&point.m, &A, &mA);
    // The same count of scales as in method 1: V and mA each carry length once and the surface
    // element brings it once more, so one division remains.
    const double scale = w / point.length;
    for (int i = 0; i < point.edges; ++i) {
      const VX_3dVector v = point.V(i);
      bnLoad[static_cast<size_t>(i)] += scale * vector_dot(&v, &mA);
    }
  }
}

// ---- The layer volume term

VX_A_SourceMeshPotentials::A_SourseElementVectorBySolid::A_SourseElementVectorBySolid(int maxEdges)
    : F(static_cast<size_t>(maxEdges)), values(static_cast<size_t>(maxEdges)) {}

// Takes the source edge values S of one solid and integrates (1/mu0) curl W_i . curl A into F. The
// values must be in place before the base class runs the quadrature, since AddPoint reads them.
// EdgeSign turns a value from the mesh direction of the edge into the solid's local one: 0.4 on an
// edge of sign -1 enters as -0.4.
void VX_A_SourceMeshPotentials::A_SourseElementVectorBySolid::Integrate(
    const VX_MetricSolidRef& solid, VX_MeshPotentials& bnPotentials, const VX_Vector<double>& S) {
  const int edges = solid.Type()->num_edges;
  VX_CHECK(edges <= static_cast<int>(values.size()));
  bool any = false;
  for (int m = 0; m < edges; ++m) {
    const double value =
        solid.EdgeSign(m) * potential_value(bnPotentials.EdgePotential(solid.EdgeIndex(m)), S);
    values[static_cast<size_t>(m)] = value;
    any = any || value != 0.0;
  }
  // With zero edge values the curl vanishes and the quadrature can be skipped. F still has to be
  // cleared, because it holds the previous solid's result and the caller reads it next.
  if (!any) {
    std::fill(F.begin(), F.end(), 0.0);
    return;
  }
  VX_3dElementIntegrator<VX_MetricSolidRef>::Integrate(solid);
}

void VX_A_SourceMeshPotentials::A_SourseElementVectorBySolid::Clear() {
  std::fill(F.begin(), F.end(), 0.0);
}

// Sums curl A at the point once and then tests it against every edge curl, so no element matrix is
// formed. The curls lie three components per edge, so those of edge 2 start at index 6. The
// solid's metric must have been bound before.
void VX_A_SourceMeshPotentials::A_SourseElementVectorBySolid::AddPoint(double xi, double eta,
                                                                       double zeta, double w) {
  VX_SolidMetric<VX_MetricSolidRef>& metric = *ref->metric;
  metric.Evaluate(xi, eta, zeta);
  metric.ComputeEdgeCurls();
  // The determinant turns the reference weight into a volume, and the division by mu0 turns curl A
  // from flux density into field strength.
  const double s = w * metric.Determinant() / coil_source_mu0;
  const double* curls = metric.edge_curls.get();
  const int edges = metric.type->num_edges;
  double curlA[3] = {0.0, 0.0, 0.0};
  for (int m = 0; m < edges; ++m) {
    const double v = values[static_cast<size_t>(m)];
    for (int c = 0; c < 3; ++c) curlA[c] += v * curls[3 * m + c];
  }
  for (int i = 0; i < edges; ++i) {
    const double* g = curls + 3 * i;
    F[static_cast<size_t>(i)] += s * (g[0] * curlA[0] + g[1] * curlA[1] + g[2] * curlA[2]);
  }
}

// ---- The assembly

namespace {

// Adds value x coefficient at every variable with a position of the potential.
void add_at_variables(const VX_PotentialRef& ref, double value, VX_Vector<double>& vector) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  for (int c = 0; c < count; ++c) {
    // The coefficient ties the potential to its unknown: where the potential is -1 times the
    // unknown, a value of 2.5 adds -2.5 at that position.
    if (v[c].position >= 0) vector.At(v[c].position) += v[c].coefficient * value;
  }
}

// The surface terms of one coil over the own faces of interface k: -sourceLoad into the
// analysis unknowns (full, over the analysis's own block) and, on sliding edges, into
// sliding, bnLoad into b and regularizationLoad into r where present. Returns the
// magnitude of the regularisation terms and counts the facet points.
double add_interface_loads(VX_COIL& coil, int k, int method, VX_MeshPotentials& analysis,
                           VX_BlockVector<double>& full, VX_MeshPotentials* bnOwn,
                           VX_Vector<double>* b, VX_MeshPotentials* regularizationOwn,
                           VX_Vector<double>* r, long long* points) {
  VX_Mesh* mesh = analysis.mesh;
  int maxEdges = 0, maxNodes = 0;
  // The buffers are sized for the largest facet of the interface, so one integrator can serve
  // facets of different shapes.
  largest_interface_faces(mesh, k, &maxEdges, &maxNodes);
  const bool regularization = regularizationOwn && r;
  VX_A_SourceMeshPotentials::ElementIntegrator integrator(coil, method, regularization, maxEdges,
                                                          maxNodes);
  for_interface_faces(mesh, k, [&](const VX_SolidFacetRef& face) {
    integrator.Integrate(face);
    const int edges = face.Type()->num_edges;
    for (int i = 0; i < edges; ++i) {
      double sign = 0.0;
      const int edge = interface_face_edge(face, i, &sign);
      // The facet integral runs along the facet's own edge direction, and sign turns it into the
      // mesh direction. With a facet load of 2 and a sign of -1 the analysis receives +2, while
      // bnLoad below goes in with the sign alone.
      const double load = -sign * integrator.sourceLoad[static_cast<size_t>(i)];
      add_at_variables(analysis.EdgePotential(edge), load, full);
      coil.slidingLoad.AddEdgeValue(edge, load, analysis);
      if (method != 0 && bnOwn && b)
        add_at_variables(bnOwn->EdgePotential(edge),
                         sign * integrator.bnLoad[static_cast<size_t>(i)], *b);
    }
    if (!regularization) return;
    // Nodal potentials have no direction, so these loads take no sign.
    for (int j = 0; j < face.Type()->num_nodes; ++j) {
      add_at_variables(regularizationOwn->NodePotential(face.NodeIndex(j)),
                       integrator.regularizationLoad[static_cast<size_t>(j)], *r);
    }
  });
  *points = integrator.points;
  return integrator.regularizationMagnitude;
}

// The layer volume term into full (on sliding edges into sliding): every solid of the
// layer of region k.
void add_layer_term(int k, VX_MeshPotentials& analysis, VX_MeshPotentials& bnOwn,
                    const VX_Vector<double>& S, VX_BlockVector<double>& full,
                    VX_SlidingEdgeLoad& sliding) {
  VX_Mesh* mesh = analysis.mesh;
  const VX_SolidElementArray& solids = *mesh->solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_A_SourceMeshPotentials::A_SourseElementVectorBySolid vector(solids.maxEdges);
  VX_MetricSolidRef ref(0, mesh, &metric);
  for (int e = 0; e < solids.Count(); ++e) {
    const uint8_t flags = solids[e].flags;
    // Source edge values have variables on interface edges alone, so a solid without such an edge
    // would give a zero curl. The region number sits one bit up in the flags: region 2 reads as 4
    // before the shift.
    if (!(flags & VX_SolidElement::TouchesInterfaceEdge) ||
        ((flags & VX_SolidElement::PotentialRegionMask) >> 1) != k)
      continue;
    ref.index = e;
    // The one metric serves every solid of the loop, so it has to be bound again after the index
    // changes and before the integration evaluates it.
    ref.BindMetric();
    vector.Integrate(ref, bnOwn, S);
    const int edges = ref.Type()->num_edges;
    for (int i = 0; i < edges; ++i) {
      const double value = vector.F[static_cast<size_t>(i)];
      if (value == 0.0) continue;
      // F is in the solid's local edge directions. The second use of EdgeSign brings it back to
      // the mesh directions in which the analysis keeps its unknowns.
      add_at_variables(analysis.EdgePotential(ref.EdgeIndex(i)), ref.EdgeSign(i) * value, full);
      sliding.AddEdgeValue(ref.EdgeIndex(i), ref.EdgeSign(i) * value, analysis);
    }
  }
}

// Stops the run when the coil's current passes through elements of reduced region k that
// EXTEND_TOTAL moved into the total-potential region (region bits 0 on a material of
// POTENTIAL k). A coil drives the field only through the surface of its region (the
// surface and layer terms here, regularised as a surface that no current crosses); a
// total-potential element takes no source current, so a current inside the moved layer
// would be lost from the field and from every table. mesh is null on a process
// without a domain; a mesh outside a run (without the run's answers) has no materials to
// compare. Collective.
void refuse_current_in_moved_layer(const VX_COIL& coil, int k, VX_Mesh* mesh) {
  double count = 0.0;
  VX_MeshRunServices* run = mesh ? mesh->RunServices() : nullptr;
  if (run) {
    const VX_SolidElementArray& solids = *mesh->solids;
    std::unique_ptr<VX_CoilCurrentCrossings> currents;
    for (int e = 0; e < solids.Count(); ++e) {
      if ((solids[e].flags & VX_SolidElement::PotentialRegionMask) != 0 ||
          run->SolidPotential(solids[e].property) != k)
        continue;
      // Built at the first moved element, so a mesh without such elements never sets up the
      // crossing test.
      if (!currents) {
        currents = std::make_unique<VX_CoilCurrentCrossings>(
            *mesh, [&coil](int, const VX_3dPoint& p, double* B) {
              const VX_3dVector b = coil.FluxDensityAt(p);
              B[0] = b.x;
              B[1] = b.y;
              B[2] = b.z;
            });
      }
      if (currents->HoldsCurrent(0, e)) count += 1.0;
    }
  }
  double total = 0.0;
  // Each process contributes, with 0 where it has no mesh or no run, so all get the same total and
  // either stop together or go on together.
  for (const double part : mpi_allgather_doubles({count})) total += part;
  if (total == 0.0) return;
  stop_runf(1, StopLog::errors_and_check,
            "**** COIL SERIES_NO %d: its conductor passes through %d elements of the "
            "reduced-potential region %d that EXTEND_TOTAL 1 moves into the total-potential "
            "region (the layer of elements that touch iron, magnets or conductors). A COIL "
            "drives the field only through the surface of its reduced-potential region, so its "
            "current in that layer would be lost from the field and every table. Keep the "
            "conductor out of the layer (mesh the air between the coil and the bodies with "
            "elements thinner than the gap) or set EXTEND_TOTAL 0. Job stops. ****\n",
            coil.ID, static_cast<int>(total), k);
}

// Copies the entries of full at the positions that the sparse blocks of L list into them,
// walking each block's list once.
void gather_listed(const VX_BlockVector<double>& full, VX_BlockVector<double>& L) {
  VX_BlockVectorProfile& profile = *static_cast<VX_BlockVectorProfile*>(L.GetProfile());
  for (int b = 0; b < profile.NumBlocks(); ++b) {
    const VX_SparseVectorProfile* list = profile.GetBlockProfile(b);
    auto* block = dynamic_cast<VX_SparseVector<double>*>(L.GetBlock(b));
    if (!list || !block) continue;
    double* values = block->Values();
    const int shift = static_cast<int>(profile.Shifts()[b]);
    // List entries count from the start of their block and full counts over all blocks: with a
    // shift of 300, the entry 7 is read from position 307.
    for (int i = 0; i < list->Count(); ++i)
      values[i] = full.Get(shift + static_cast<int>((*list)[i]));
  }
}

}  // namespace

// Fills loadVector, slidingLoad and unitSourceValues of the coil. Every process must call it: one
// without an own mesh skips the sums but still enters the layer check and the solves. bnPotentials
// and the domain vector profile must exist beforehand.
void VX_A_SourceMeshSetPotentials::AssembleLoadVector(VX_COIL& coil,
                                                      VX_MeshSetPotentials* analysis) {
  StopWatchScope watch(watch_source_load_vector);
  VX_CHECK(analysis && bnPotentials && DomainVectorProfile());
  meshSetPotentials = analysis;
  coil.vectorProfile = std::make_unique<VX_DomainVectorProfile>(*DomainVectorProfile());
  coil.loadVector = std::make_unique<VX_DomainVectors<double>>(coil.vectorProfile.get());
  VX_DomainVectors<double>& L = *coil.loadVector;
  L.Zero();
  coil.slidingLoad.Clear();
  // Looked up on each call, because ReleaseRegularizations may have dropped the object since. The
  // load is then assembled without a correction.
  regularizationPotentials = regularization ? regularization->Potentials() : nullptr;
  VX_DomainVectors<double>* r = nullptr;
  if (regularizationPotentials) {
    r = regularization->LoadVector();
    VX_CHECK_MSG(r, "regLoad");
    r->Zero();
  }
  const int method = bnPotentials->method;
  // For method 0 the constructor of bnPotentials returns before it makes an equation, so a vector
  // to clear exists for methods 1 and 2 alone.
  if (method != 0) bnPotentials->vector->Zero();

  // The terms are summed over the analysis's whole own block and the listed positions
  // taken at the end, so each facet and element finds its positions without a search.
  VX_MeshPotentials* own = analysis->OwnMeshPotentials();
  refuse_current_in_moved_layer(coil, number, own ? own->mesh : nullptr);
  VX_MeshPotentials* bnOwn = bnPotentials->OwnMeshPotentials();
  std::unique_ptr<VX_BlockVector<double>> full;
  double magnitude = 0.0;
  lastTimes = LoadVectorTimes{};
  double clock = cpu_seconds();
  // Charges the time since the last lap to one part and restarts from there, so the parts do not
  // overlap: clock readings of 10, 12 and 15 give 2 and 3.
  const auto lap = [&clock](double& part) {
    const double now = cpu_seconds();
    part += now - clock;
    clock = now;
  };
  if (own && own->VectorProfile()) {
    full = std::make_unique<VX_BlockVector<double>>(own->VectorProfile());
    magnitude = add_interface_loads(
        coil, number, method, *own, *full, bnOwn,
        method != 0 ? bnPotentials->vector->Own() : nullptr,
        regularizationPotentials ? regularizationPotentials->OwnMeshPotentials() : nullptr,
        r ? r->Own() : nullptr, &lastTimes.facetPoints);
  }
  lap(lastTimes.facets);
  if (regularizationPotentials) {
    // The solve stands outside the test of full so that processes without an own block take part
    // too. The correction goes in where there is a block.
    VX_DomainVectors<double>* x = regularization->Solve(coil, magnitude);
    if (full) {
      add_regularization_correction(*regularizationPotentials, *x, *own, *full, &coil.slidingLoad);
    }
  }
  lap(lastTimes.regularizationSolve);
  // Method 0 integrates A along the edges directly. Methods 1 and 2 solve with the right-hand side
  // that the facet sweep has left in bnPotentials->vector.
  if (method == 0) {
    coil.unitSourceValues = bnPotentials->NewVector();
    coil_edge_line_integrals(coil, *bnPotentials, *coil.unitSourceValues);
  } else {
    coil.unitSourceValues = bnPotentials->SolveLoaded(coil);
  }
  bnPotentials->SetSolution(coil.unitSourceValues.get());
  lap(lastTimes.sourceValues);
  if (full && bnOwn && coil.unitSourceValues->Own())
    add_layer_term(number, *own, *bnOwn, *coil.unitSourceValues->Own(), *full, coil.slidingLoad);
  // Has to come last, when full holds the facet, regularisation and layer terms. Sums at positions
  // outside the lists are not carried over.
  if (full && L.Own()) gather_listed(*full, *L.Own());
  // Each process has summed its own facets and solids, so a shared unknown holds just a part of
  // its value until the parts are added.
  L.SetAccumulated(false);
  lap(lastTimes.layer);
}
