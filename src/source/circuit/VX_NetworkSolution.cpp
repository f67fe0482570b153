/*
 * Finds the currents of the network by loop analysis, with one unknown for each independent
 * element that is not a CPS. MakeStructure grows a spanning forest through Visit, makes every
 * element left out of it the owner of one loop, and records in each element the loops that pass
 * through it. Solve uses these lists twice: to build the loop equations from element resistances
 * and voltages, and to spread the loop currents back over the elements. MakeStructure and
 * BindTimeEvolutions must therefore have run before the first Solve.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "matrix/dense/SYMMETRIC_MATRIX.h"
#include "source/circuit/VX_Network.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"

// The loop analysis of the network. The spanning forest and the fundamental loops
// follow the order of the cards: the structure (and with it the signs of the loop
// currents and the printed structure) is the same on every process and in every run of
// the same cards.

namespace {

// Adds s to the coefficient of the element in the loop of k: a new entry goes in front,
// an entry whose sum becomes 0 leaves the list.
void add_to_loop(NetworkElement* element, NetworkElement* k, int s) {
  std::vector<NetworkLoopEntry>& loops = element->loops;
  for (auto it = loops.begin(); it != loops.end(); ++it) {
    if (it->independent != k) continue;
    it->coefficient += s;
    // The erase invalidates the iterator, so the function must return straight away. Entries
    // cancel where the paths from both ends of k share elements near the root: these get +1 and -1
    // and drop out, which leaves the closed loop.
    if (it->coefficient == 0) loops.erase(it);
    return;
  }
  loops.insert(loops.begin(), {k, s});
}

// Walks the tree from x (coefficient s in the loop of k) up to its root through the
// tree links, adding every element's coefficient to the loop of k.
void walk_to_root(NetworkElement* x, int s, NetworkElement* k) {
  // Visit sets a tree element's link on its root side and clears the other, so one link at most
  // leads on and both are null at the root.
  while (x) {
    add_to_loop(x, k, s);
    if (NetworkElement* y = x->link2) {
      // The two elements meet at NODE2 of x. If that is also NODE2 of y they point against each
      // other and the sign turns; otherwise y carries on in the same direction. With x from 3 to
      // 2, y from 2 to 1 keeps s and y from 1 to 2 flips it.
      s = y->node2 == x->node2 ? -s : s;
      x = y;
    } else if (NetworkElement* z = x->link1) {
      s = z->node1 == x->node1 ? -s : s;
      x = z;
    } else {
      x = nullptr;
    }
  }
}

bool has(const NetworkElement& e, unsigned bits) { return (e.flags & bits) != 0; }

}  // namespace

// Goes depth first from node f, which was reached through parent (null at a root). An element to a
// node of another group joins the tree; one that closes a ring becomes an independent element. The
// recursion can go as deep as the longest tree path has nodes.
void VX_Network::Visit(NetworkNode* f, NetworkElement* parent) {
  for (NetworkElement* h : f->incident) {
    NetworkNode* g = h->node1 == f ? h->node2 : h->node1;
    // Forced elements are kept out of the tree, so that each of them owns a loop and its current
    // can be set on its own.
    if (h->node1->group != h->node2->group && !has(*h, network_forced | network_placed)) {
      h->flags = (h->flags | network_placed) & ~network_forced;
      g->group = f->group;
      const int s = f == h->node1 ? 1 : -1;
      // The sign is +1 if h points away from the root. With h1 from A to B and h2 from C to B,
      // root A, node B gets (h1, +1) and C gets (h2, -1), (h1, +1).
      g->dependences.assign(1, {h, s});
      g->dependences.insert(g->dependences.end(), f->dependences.rbegin(), f->dependences.rend());
      (f == h->node1 ? h->link1 : h->link2) = parent;
      (f == h->node1 ? h->link2 : h->link1) = nullptr;
      Visit(g, h);
    }
    // An independent element is met once from each end and stores that end's parent each time,
    // hence the test for forced as well. Tree elements, already placed and not forced, are passed
    // over when met again from their far end.
    if ((h->node1->group == h->node2->group && !has(*h, network_placed)) ||
        has(*h, network_forced)) {
      h->flags |= network_forced | network_placed;
      (f == h->node1 ? h->link1 : h->link2) = parent;
    }
  }
}

void VX_Network::MakeStructure(FILE* output) {
  // The node list runs in reverse order of creation, the element list in reverse
  // reading order until the structure is made.
  int n = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    NetworkNode& node = **it;
    // Every node starts as a group of its own; Visit merges groups by giving a new node the number
    // of the node it came from.
    node.group = node.index = n++;
    node.dependences.clear();
    node.incident.clear();
  }
  for (const auto& element : elements) {
    element->node1->incident.push_back(element.get());
    element->node2->incident.push_back(element.get());
    element->loops.clear();
    element->link1 = element->link2 = nullptr;
    // Clears the marks of an earlier run but keeps the SETI bit, which the next test needs.
    element->flags &= ~(network_forced | network_placed);
    if (element->type == network_cps ||
        (element->type == network_vps && has(*element, network_initial_current))) {
      element->flags |= network_forced;
    }
  }
  // Each call covers everything reachable without forced elements, so a further call starts only
  // for a separate part or a forced element not yet met.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!has(**it, network_placed)) Visit((*it)->node1, nullptr);
  }
  for (const auto& node : nodes) node->incident = {};

  independent.clear();
  for (const auto& element : elements) {
    NetworkElement* k = element.get();
    if (!has(*k, network_forced)) continue;
    independent.push_back(k);
    // The loop runs through k from NODE1 to NODE2 and back through the tree. For k from 1 to 3 and
    // tree elements from 1 to 2 and 2 to 3, k gets +1 and both tree elements get -1.
    add_to_loop(k, k, 1);
    if (NetworkElement* e = k->link2) walk_to_root(e, e->node2 == k->node2 ? -1 : 1, k);
    if (NetworkElement* e = k->link1) walk_to_root(e, e->node1 == k->node1 ? -1 : 1, k);
  }
  independentCount = static_cast<int>(independent.size());

  for (const auto& element : elements) element->loopIndex = -1;
  loopCount = 0;
  for (NetworkElement* k : independent) {
    // A CPS current is known beforehand and needs no unknown. Independent elements VPS, CPS, R get
    // the indices 0, -1, 1.
    if (k->type != network_cps) k->loopIndex = loopCount++;
  }
  if (output) PrintStructure(output);
  for (const NetworkElement* k : independent) {
    // Ends in different groups mean that no tree path joins them, as with a CPS that is the sole
    // link between two parts. The structure is printed first, so that the output shows the cause.
    if (k->node1->group == k->node2->group) continue;
    if (output) {
      std::fprintf(output,
                   "-- The network element ( ID=%d ) does not close a loop. Job is stopped!\n",
                   k->ID);
    }
    stop_runf(1, StopLog::errors,
              "-- The network element ( ID=%d ) does not close a loop. Job is stopped!\n", k->ID);
  }
}

void VX_Network::PrintStructure(FILE* output) const {
  std::fputs("******* Network structure ********************************************************\n",
             output);
  std::fprintf(output, "Number of independent elements = %d\n", independentCount);
  std::fputs("Independent elements \n          No.      ID \n", output);
  for (int k = 0; k < independentCount; ++k) {
    std::fprintf(output, "       %5d   %5d \n", k + 1, independent[static_cast<size_t>(k)]->ID);
  }
  std::fputs("Node voltage dependences\n", output);
  std::fputs("  Node ID: Element IDs\n", output);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    std::fprintf(output, "    %5d;", (*it)->ID);
    for (const auto& dependence : (*it)->dependences) {
      // The sign is printed on the ID: element 12 with -1 appears as -12.
      std::fprintf(output, " %5.0f  ",
                   static_cast<double>(dependence.first->ID) * dependence.second);
    }
    std::fputc('\n', output);
  }
  std::fputs(" Element dependences \n", output);
  std::fputs("      ", output);
  for (const auto& element : elements) std::fprintf(output, "%5d", element->ID);
  std::fputc('\n', output);
  // The loop coefficients, one row per independent element.
  const size_t columns = elements.size();
  // The loops are stored by element but printed by independent element, so they are first spread
  // into a dense table by rows; 0 marks an element outside the loop.
  std::vector<double> tieset(static_cast<size_t>(independentCount) * columns, 0.0);
  for (size_t e = 0; e < columns; ++e) {
    for (const NetworkLoopEntry& entry : elements[e]->loops) {
      const auto row = std::find(independent.begin(), independent.end(), entry.independent);
      tieset[static_cast<size_t>(row - independent.begin()) * columns + e] = entry.coefficient;
    }
  }
  for (size_t k = 0; k < independent.size(); ++k) {
    std::fprintf(output, "%5d:", independent[k]->ID);
    for (size_t e = 0; e < columns; ++e) std::fprintf(output, "%5.0f", tieset[k * columns + e]);
    std::fputc('\n', output);
  }
  std::fputs("**********************************************************************************\n",
             output);
}

void VX_Network::Solve(double t, const VX_FieldSources& sources) {
  for (const auto& element : elements) {
    // Each solution starts from zero current, so it does not depend on the one before it.
    element->current = 0.0;
    if (element->type == network_cps) {
      element->current = time_evolution_value(t, element->timeEvolution, 0);
    }
  }
  for (const auto& element : elements) {
    // A CPS is skipped because its own loop entry would add its current to itself a second time.
    if (element->type == network_cps) continue;
    for (const NetworkLoopEntry& entry : element->loops) {
      if (entry.independent->type == network_cps)
        element->current += entry.coefficient * entry.independent->current;
    }
  }
  const int n = loopCount;
  if (n == 0) return;

  // Holds the right-hand side first and the solved loop currents afterwards; h sums the
  // corrections and is needed just for the convergence test.
  std::vector<double> x(static_cast<size_t>(n));
  std::vector<double> h(nonlinear ? static_cast<size_t>(n) : 0u, 0.0);
  struct MatrixRelease {
    void operator()(SYMMETRIC_MATRIX* m) const { free_symmetric_matrix(m); }
  };
  std::unique_ptr<SYMMETRIC_MATRIX, MatrixRelease> M(create_symmetric_matrix(n));
  const int passLimit = 100;
  // Each pass takes the voltages at the present currents and solves for the correction that brings
  // their sum around every loop to 0. A linear network needs a single pass.
  for (int pass = 0;; ++pass) {
    clear_symmetric_matrix(M.get());
    for (const auto& element : elements) {
      NetworkElement& e = *element;
      double w = 0.0;
      e.voltage = 0.0;
      switch (e.type) {
        case network_resistor:
          w = e.value;
          e.voltage = -w * e.current;
          break;
        case network_fem: {
          VX_CHECK(sources.resistance != nullptr);
          w = (*sources.resistance)(e.source->index, e.source->index);
          e.voltage = -w * e.current;
          break;
        }
        case network_nonlinear: {
          double dVdI = 0.0;
          e.nonlinear->Characteristic(e.current, e.voltage, dVdI);
          // The sign change turns the slope of the source-sense voltage into a differential
          // resistance, matching the w of a resistor.
          w = -dVdI;
          break;
        }
        case network_vps:
          e.voltage = time_evolution_value(t, e.timeEvolution, 0);
          break;
        default:
          break;
      }
      if (w == 0.0) continue;
      for (auto i = e.loops.begin(); i != e.loops.end(); ++i) {
        const int a = i->independent->loopIndex;
        if (a < 0) continue;
        // Starting at i adds each pair of loops once, as the symmetric matrix needs. An element of
        // 5 ohm with +1 in loop 0 and -1 in loop 1 adds 5 to both diagonal terms and -5 to the
        // term between them.
        for (auto j = i; j != e.loops.end(); ++j) {
          const int b = j->independent->loopIndex;
          if (b >= 0) add_to_symmetric_matrix(M.get(), a, b, i->coefficient * j->coefficient * w);
        }
      }
    }
    std::fill(x.begin(), x.end(), 0.0);
    for (const auto& element : elements) {
      if (element->type == network_cps) continue;
      for (const NetworkLoopEntry& entry : element->loops) {
        const int a = entry.independent->loopIndex;
        // Sums the voltages around the loop. At zero current, a 10 V VPS in a loop with 2 ohm,
        // both with +1, gives 10 here and 2 in the matrix, so the loop current becomes 5 A.
        if (a >= 0) x[static_cast<size_t>(a)] += element->voltage * entry.coefficient;
      }
    }
    solve_symmetric_matrix_equation(M.get(), x.data(), 0);

    bool converged = !nonlinear;
    double correction = 0.0;
    if (nonlinear) {
      double hMax = 0.0;
      // The largest correction is measured against the largest loop current before this pass: at 5
      // A it must fall to 5e-10 A. The first pass cannot count as converged, since h is still 0
      // then.
      for (size_t a = 0; a < x.size(); ++a) {
        correction = std::max(correction, std::fabs(x[a]));
        hMax = std::max(hMax, std::fabs(h[a]));
      }
      // "<=": a network whose sources are all 0 has converged once its correction is 0.
      converged = pass > 0 && correction <= 1e-10 * hMax;
      if (!converged) {
        for (size_t a = 0; a < x.size(); ++a) h[a] += x[a];
      }
    }
    // Runs after the convergence test but before the return, so the last correction still reaches
    // the elements.
    for (const auto& element : elements) {
      if (element->type == network_cps) continue;
      for (const NetworkLoopEntry& entry : element->loops) {
        const int a = entry.independent->loopIndex;
        if (a >= 0) element->current += entry.coefficient * x[static_cast<size_t>(a)];
      }
    }
    if (converged) return;
    if (pass + 1 >= passLimit) {
      stop_runf(1, StopLog::errors_and_check,
                "**** The nonlinear network has not converged at time %.10g s after %d passes: "
                "the last correction of the loop currents is %.6e A. Job stops. ****\n",
                t, passLimit, correction);
    }
  }
}
