#pragma once

#include <memory>

#include "boundary/VX_SlidingSurface.h"
#include "potential/VX_MeshPotentials.h"

class VX_BinaryFile;

// The slide unknowns of one domain on one sliding boundary. Per own edge position of the
// sliding surface a slide potential expresses the edge in the sliding unknowns (the
// interpolation of the extrusion); the ordinary potential of that edge becomes a copy of
// it, so the domain's sliding edges follow the sliding unknowns. The sliding unknowns
// this domain uses are numbered 0, 1, ... in increasing position and come after the
// domain's ordinary unknowns (offset). Everything here works on this process's domain.
class VX_SlidingMeshPotentials : public VX_MeshPotentials {
 public:
  // extrusion: this domain's sliding surface; meshPotentials: the ordinary mesh
  // potentials of the same domain. Neither is owned.
  VX_SlidingMeshPotentials(VX_SlidingMeshExtruction* extrusion, VX_MeshPotentials* meshPotentials);

  // 0 without sliding nodes. Otherwise creates the sliding unknowns of the extrusion
  // ("Domain %d: numDOF=%d on slide\n" to "check") and the slide index table, one entry
  // per own edge position, and returns their number plus the offset (the ordinary
  // unknowns of the domain).
  int CreatePotentials() override;
  // For the current slide (shiftOf gives the slide of a list whose owner moves): the
  // table reset, the shift ("Domain=%d, fixed=%d\n"), the slide potential of every own
  // edge position with the ordinary edge tied to it, the used positions numbered
  // ("Domain=%d, NumDOF=%d\n") and the connections with every neighbour rebuilt.
  // Returns the number of used sliding unknowns. Nothing without sliding nodes.
  int ShiftConnections(const SlideShiftOf& shiftOf);
  // Keeps the slide potentials that have variables, numbering them from next on into
  // table (old -> new); the others become -1. Returns the next unused number.
  int RenumberPotentials(int* table, int next) override;
  // The slide-state record of a stored step: the number of own edge positions, then per
  // position its edge, the number k of variables of the edge's ordinary potential and
  // k entries (kind: 1 for a sliding unknown, else the variable's name; index: offset
  // plus the unknown's number for a sliding unknown, else its position; coefficient).
  // Nothing without sliding nodes.
  void Write(VX_BinaryFile* file) const override;
  // Fixes every sliding edge of the ordinary potentials, then gives each recorded edge
  // with k > 0 a potential of its k entries (kind as name, index as position) in the
  // domain's unknowns. A record that does not fit this domain's positions (another
  // count or edge, more variables than a potential holds, or entries past the file's
  // end) stops the job naming the file.
  void Read(VX_BinaryFile* file) override;
  // Moves past one slide-state record, with the same checks of its counts.
  void Skip(VX_BinaryFile* file) const override;
  // Forgets the slide potentials of the finished step (every slide index -1) and drops
  // their variables.
  void UpdateStep();

  int SlideIndex(int position) const { return (*slideIndices)[position]; }
  int PositionCount() const { return positionCount; }
  int Offset() const { return offset; }
  bool HasSlidingNodes() const { return extrusion && extrusion->hasSlidingNodes; }

  VX_SlidingMeshExtruction* extrusion;
  VX_MeshPotentials* meshPotentials;

 private:
  // The number of records the file announces, checked against this domain's positions.
  int ReadRecordCount(VX_BinaryFile* file) const;
  // The variable count of record i (edge number checked first).
  int ReadRecordHead(VX_BinaryFile* file, int i) const;
  // Fixes the ordinary potentials of every edge on this sliding boundary.
  void FixSlidingEdges();

  std::unique_ptr<VX_PotentialIndices> slideIndices;
  int positionCount = 0;
  int offset = 0;
};
