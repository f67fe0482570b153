#pragma once

#include <memory>
#include <vector>

#include "boundary/sliding/VX_SlidingSurface.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "potential/VX_MeshPotentials.h"

class VX_BinaryFile;
class VX_BoundaryBlockMatrixProfile;

// The couplings of a domain's used slide unknowns for the slide block row of the matrix
// profile: one row per used slide unknown, whose list holds the domain unknown numbers
// + 1 it couples to. A slide variable (name 13) stands for the domain unknown offset +
// compactIndex[position], an ordinary one (name 1) for its position.
class VX_SlidingPotentialConnection : public VX_PotentialConnection {
 public:
  // compactIndex is borrowed and must outlive the connection.
  VX_SlidingPotentialConnection(int rows, const VX_SimpleArray<int>* compactIndex, int offset);

  // Appends compactIndex[position] + 1 of every variable of ref named key.
  void AddVariables(const VX_PotentialRef& ref, int key) override;
  // Couples every variable of p with every variable of q (names key or 1) when at least
  // one of the two is a slide variable: the smaller domain unknown + 1 goes into the
  // row of the larger, counted from first; equal unknowns add nothing.
  void ConnectPotentials(const VX_PotentialRef& p, const VX_PotentialRef& q, int key,
                         int first) override;

 private:
  // The domain unknown of a variable.
  int UnknownOf(const VARIABLE& v) const;

  const VX_SimpleArray<int>* compactIndex;
  int offset;
};

// The slide unknowns of one domain on one sliding boundary. Per own edge position of the
// sliding surface a slide potential expresses the edge in the sliding unknowns (the
// interpolation of the extrusion); the ordinary potential of that edge becomes a copy of
// it, so the domain's sliding edges follow the sliding unknowns. The sliding unknowns
// this domain uses are numbered 0, 1, ... in increasing position and come after the
// domain's ordinary unknowns and the unknowns of its field sources (offset: the unknown
// currents of a circuit's voltage-driven supplies, whose sources load the sliding edges
// through links that change with every slide, so each couples to every slide unknown).
// Everything here works on this process's domain.
class VX_SlidingMeshPotentials : public VX_MeshPotentials {
 public:
  // extrusion: this domain's sliding surface; meshPotentials: the ordinary mesh
  // potentials of the same domain. Neither is owned. sourceUnknowns: the domain's
  // unknowns of the field sources, between the ordinary and the slide unknowns.
  VX_SlidingMeshPotentials(VX_SlidingMeshExtruction* extrusion, VX_MeshPotentials* meshPotentials,
                           int sourceUnknowns = 0);

  // 0 without sliding nodes. Otherwise creates the sliding unknowns of the extrusion
  // ("Domain %d: numDOF=%d on slide\n" to "check") and the slide index table, one entry
  // per own edge position, and returns their number plus the offset (the ordinary
  // unknowns of the domain). The end rings that take unknowns must be agreed first
  // (VX_SlidingBoundary::AgreeEndRings).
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
  // plus the slide variable's position for a sliding unknown, which is where the stored
  // solution of a stator/rotor step keeps its value, else its position; coefficient).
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
  // The profile of the used slide unknowns: one block of their number (none without
  // used unknowns), replacing the previous one. The used positions are kept for
  // KeepsProfiledPositions.
  void UpdateVectorProfile();
  // Whether the current links use exactly the slide unknowns of the last profile and
  // couple nothing that the last profile lacks.
  bool FitsProfile();
  // Couples, for every element along the sliding surface, every pair of its edges
  // (their ordinary potentials, which hold the slide combinations of the sliding edges).
  // Returns the number of elements visited.
  int AddConnections(VX_PotentialConnection& connection) override;
  // The slide block row of the domain's matrix profile: the slide unknowns against the
  // blocks of the ordinary unknowns and of the source unknowns (blocks = the domain's
  // block vector profile without the slide block), densely against the latter, and
  // against themselves; "   Domain %4d:\n" and the added unknowns and non-zeros go to
  // "output". Null without used slide unknowns.
  std::unique_ptr<VX_BoundaryBlockMatrixProfile> MakeSlideMatrixProfile(
      const VX_BlockVectorProfile& blocks);
  // Fixes the ordinary sliding edges and forgets the slide potentials (UpdateStep): the
  // next ShiftConnections links them anew.
  void ReleaseSlidePotentials();
  // The map from slide variable positions to used slide unknown numbers (-1 unused).
  const VX_SimpleArray<int>* CompactIndex() const;

  int SlideIndex(int position) const { return (*slideIndices)[position]; }
  int PositionCount() const { return positionCount; }
  int Offset() const { return offset; }
  int SourceUnknowns() const { return sourceUnknowns; }
  bool HasSlidingNodes() const { return extrusion && extrusion->hasSlidingNodes; }

  VX_SlidingMeshExtruction* extrusion;
  VX_MeshPotentials* meshPotentials;

 private:
  // The number of records the file announces, checked against this domain's positions.
  int ReadRecordCount(VX_BinaryFile* file) const;
  // The variable count of record i (edge number checked first).
  int ReadRecordHead(VX_BinaryFile* file, int i) const;
  // The couplings of the current links (AddConnections) and of every source unknown,
  // row by row.
  std::vector<std::vector<int>> Couplings(VX_SlidingPotentialConnection& connection);
  // Fixes the ordinary potentials of every edge on this sliding boundary.
  void FixSlidingEdges();

  std::unique_ptr<VX_PotentialIndices> slideIndices;
  std::vector<int> profiledPositions;
  // Per used slide unknown, the domain unknowns + 1 it couples to in the last profile.
  std::vector<std::vector<int>> profiledCouplings;
  int positionCount = 0;
  int offset = 0;
  int sourceUnknowns = 0;
};
