#pragma once

#include <cstdio>
#include <memory>
#include <vector>

class VX_PostField;
class VX_TextFile;

// The flux loops of the input (card "* NO_LOOPS *  READ_OPTION *"): closed paths given
// by their nodes (READ_OPTION 0; a path whose last node is not its first is closed back
// to it) or by the line elements of a line material (1), or surfaces given by the facets
// of a face material (2), whose magnetic flux (Wb) is reported after every output step:
// the flux of the total B, the coils' own field included, through the surface that the
// path bounds, with its normal by the right-hand rule about the path's direction.
struct VX_FluxLoops {
  int readOption = 0;
  std::vector<std::vector<int>> nodePaths;  // READ_OPTION 0: node ids in path order
  std::vector<int> materials;               // READ_OPTION 1 and 2: line or face material ids
  std::vector<double> fluxes;               // Wb, the last step's
  int Count() const {
    return readOption == 0 ? static_cast<int>(nodePaths.size())
                           : static_cast<int>(materials.size());
  }
};

// The run's flux loops; null when none were read.
extern std::unique_ptr<VX_FluxLoops> flux_loops;

// Reads the flux-loop cards (a READ_OPTION other than 0 to 2 is a card error); NO_LOOPS 0
// leaves flux_loops null.
void read_flux_loops(VX_TextFile* input);

// Collective: the flux of every loop from the bound solution of the field, and the table
// "Magnetic fluxes of flux loops" into output, the same on every process. READ_OPTION 0
// sums, step by step along the node path, the signed value of the edge that joins the
// step's nodes, taken from the lowest rank that holds it, so an edge shared by domains
// counts once per traversal (a path of two turns holds twice the flux, a spur run out
// and back adds nothing); the path's node ids are those of the mesh input, also where
// a domain's ids were moved to make them unique. READ_OPTION 1 and 2 count every edge
// and facet once, by the lowest rank that holds it, summed in rank order: 1 sums the
// signed edge values of the line elements (an edge value is the line integral of A from
// the lower to the higher node index); 2 sums each facet's circulation around its
// corners in node order and writes the facets' normal flux densities to flux (when not
// null) for the time. Every form reads the total A: on an edge inside reduced region k
// (neither in a total-potential solid nor on an interface) the line integral of the
// source potential of the coils of potential number k is added to the solved value. A node pair of
// a path that no process joins by an edge stops the job naming the loop and the nodes.
void print_flux_loops(FILE* output, FILE* flux, const VX_PostField& field, double time, int wide);
