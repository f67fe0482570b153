#pragma once

#include <memory>

#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicChains.h"
#include "mesh/topo/VX_PeriodicMaps.h"
#include "potential/VX_MeshPotentials.h"

class VX_TextFile;

// The periodic conditions of the run, at most three cyclic boundaries in input order.
// The list owns them; the mesh reads them through its VX_PeriodicMaps base, which
// holds the same conditions. The boundary-condition block makes and reads it once; the
// mesh pre-processing pairs their items and the mesh potentials tie their unknowns.
class VX_PeriodicConditions : public VX_PeriodicMaps {
 public:
  static constexpr int maxConditions = 3;  // NUMCYCLICS

  // Reads the cards of `number` conditions (0 counts as none), the first of the given
  // kind and symmetricity: per condition the parameter card of its kind, checked (a
  // value outside its range is a card error), and before each further condition the
  // "* CYCLIC     *  SYMMETRICITY *" card (a kind of 0 adds nothing for that turn). A
  // fourth condition stops the job after its card with "*** Number of periodic
  // conditions exceds NUMCYCLICS(3)." in "stderr". sliding: stator and rotor meshes
  // with a sliding surface, whose translation must run along one positive axis.
  void Read(VX_TextFile* input, int kind, int symmetricity, int number, bool sliding);
  // Appends a condition and gives it the next condition number; stops the job as Read
  // does when the list is full.
  void Append(std::unique_ptr<VX_Cyclic> condition);

  VX_Cyclic& Condition(int k) const { return *conditions[k]; }
  // The item lists of condition k while the mesh potentials tie its unknowns.
  VX_PeriodicItemLists& Lists(int k) { return lists[k]; }

  // For each condition: the potentials list the items of the mesh's own periodic maps
  // and fix the image items (which take their partner's unknown when the links are
  // applied); unless the condition's symmetricity is -1 they also fix the listed
  // items that found no partner.
  void SetPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials);

  // With two or more conditions, the chains of images where their faces meet, made once
  // every condition has paired its items; null before and with one condition, whose
  // pairs tie every copy of an item to its image by themselves.
  std::unique_ptr<VX_PeriodicChains> chains;

 private:
  std::unique_ptr<VX_Cyclic> conditions[maxConditions];
  VX_PeriodicItemLists lists[maxConditions];
};
