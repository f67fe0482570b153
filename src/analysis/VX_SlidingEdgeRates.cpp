/*
 * Computes time rates of the potentials on sliding edges from two or three stored solution levels.
 * Because the links of a sliding edge change as the mesh slides, each level is evaluated with its
 * own slide states, reread from the file, before any differences are taken. The results go into
 * arrays indexed by edge, where has marks the edges that received a rate.
 */
#include "analysis/VX_SlidingEdgeRates.h"

#include <cstdio>
#include <vector>

#include "analysis/VX_AnalysisServices.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "mesh/core/VX_Mesh.h"
#include "post/VX_PostField.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"

void read_slide_states_at(VX_AnalysisServices& services, VX_BinaryFile* file, long at) {
  FILE* stream = file ? file->Stream() : nullptr;
  VX_CHECK(stream != nullptr && at >= 0);
  // The current position is saved and restored, so that whoever is using the file carries on where
  // it stood.
  const long end = std::ftell(stream);
  VX_CHECK(end >= 0 && std::fseek(stream, at, SEEK_SET) == 0);
  services.read_sliding_potentials(file);
  VX_CHECK(std::fseek(stream, end, SEEK_SET) == 0);
}

void form_sliding_edge_rates(VX_AnalysisServices& services, VX_BinaryFile* file,
                             VX_MeshPotentials* own, int levels, bool backward, const double* t,
                             VX_Vector<double>* const* x, const long* states,
                             VX_EdgeRates& rates) {
  rates.has.clear();
  rates.rates.clear();
  // Returning here leaves both arrays empty, not filled with zeros, so a caller must check their
  // size before indexing.
  if (!own || !own->mesh || !own->mesh->edges || levels < 2) return;
  VX_CHECK(levels <= 3 && (!backward || levels == 3));
  const VX_EdgeElementArray& edges = *own->mesh->edges;
  const int count = edges.Count();
  rates.has.assign(static_cast<size_t>(count), 0);
  rates.rates.assign(static_cast<size_t>(count), 0.0);
  std::vector<int> sliding;
  for (int e = 0; e < count; ++e) {
    if (edges[e].state & VX_EdgeElement::SlidingMarksMask) sliding.push_back(e);
  }
  // values[i][k]: sliding edge k at level i, through level i's links.
  std::vector<std::vector<double>> values(static_cast<size_t>(levels));
  for (int i = 0; i < levels; ++i) {
    // The states must be loaded before EdgePotential is asked for this level's links. After the
    // loop, those of the last level remain in force.
    read_slide_states_at(services, file, states[i]);
    auto* domain = dynamic_cast<VX_DomainVectors<double>*>(x[i]);
    VX_CHECK(domain != nullptr);
    const VX_BlockVector<double>* block = domain->GetDomainVector(process_rank);
    VX_CHECK(block != nullptr);
    std::vector<double>& v = values[static_cast<size_t>(i)];
    v.resize(sliding.size());
    for (size_t k = 0; k < sliding.size(); ++k) {
      v[k] = potential_value(own->EdgePotential(sliding[k]), *block);
    }
  }
  for (size_t k = 0; k < sliding.size(); ++k) {
    const double x0 = values[0][k];
    const double x1 = values[1][k];
    double rate = 0.0;
    if (backward) {
      const double x2 = values[2][k];
      const double h1 = t[1] - t[0];
      const double h2 = t[2] - t[1];
      // Second-order backward difference at t[2] for unequal steps; the times must differ. With
      // values 0, 1, 4 at times 0, 1, 2, w is 0.5 and the rate is 3 * 1.5 - 1 * 0.5 = 4, the exact
      // slope of t squared at 2.
      const double w = h2 / (h1 + h2);
      rate = (x2 - x1) / h2 * (1.0 + w) + (x1 - x0) / h1 * -w;
    } else {
      rate = (x1 - x0) / (t[1] - t[0]);
      // Three levels average the two slopes: the same values give (1 + 3) / 2 = 2.
      if (levels == 3) rate = (rate + (values[2][k] - x1) / (t[2] - t[1])) / 2.0;
    }
    rates.has[static_cast<size_t>(sliding[k])] = 1;
    rates.rates[static_cast<size_t>(sliding[k])] = rate;
  }
}
