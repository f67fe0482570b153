#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

class VX_FieldSource;
class VX_FieldSources;
class VX_MeshSet;
class VX_TextFile;
class VX_TimeFunction;
struct SourceAnalysis;
struct TimeFunctionContext;

// One keyword of the SOURCE block and the reader of its card family. The reader makes
// the source, adds it to the container and reads its card (already in CARD_INPUT.line)
// and the data lines that follow.
struct SourceCardReader {
  const char* keyword;
  void (*read)(VX_FieldSources& sources, VX_TextFile* input);
};

// The readers and makers of the source kinds, which live in the sub-folders above the
// container and the time functions: these find a kind here instead of including it.
// source_readers() (src/source/VX_SourceKinds.cpp) names every kind; the container's
// reading calls it, so the static library keeps the object of each kind it names.
struct VX_SourceReaders {
  // The card readers of the SOURCE block, in the order the keywords are matched.
  const SourceCardReader* cards;
  size_t cardCount;
  // The time function of OPTION 3: the MECHANICAL_SYSTEM cards of a dynamic motion.
  std::unique_ptr<VX_TimeFunction> (*readMechanicalSystem)(VX_TextFile* input,
                                                           const TimeFunctionContext& context);
  // Makes the container's coil source potentials over the mesh set, before the load
  // vectors of a run with coils. Collective.
  void (*makeCoilPotentials)(VX_FieldSources& sources, VX_MeshSet* meshSet,
                             const SourceAnalysis& settings);
  // Binds a coil of a DISPLACEMENT 1 run to the global motion and its own; other
  // kinds do not move.
  void (*bindMotion)(VX_FieldSource& source);
  // Makes the linear magnetic models see the magnets of sources (null: none).
  void (*installMagnetization)(const VX_FieldSources* sources);
  // Releases the mesh of the meshed coils, which lives as long as the run's coils.
  void (*releaseCoilMesh)();

  // The entry of the keyword (compared ignoring case), or null for a word that is no
  // keyword of the SOURCE block.
  const SourceCardReader* FindCard(const char* word) const;
};

// The run's readers and makers of the source kinds.
const VX_SourceReaders& source_readers();
