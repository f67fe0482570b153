#pragma once

#include <cstdio>
#include <vector>

// Stand-ins for the services that the run calls in subsystems that are not built yet.
// Each one is reached through a slot that the run's wiring fills (analysis/wiring);
// when a subsystem is built, its slots point to the real operations and its stand-ins
// below go away. A stand-in never pretends to have done work: it stops the
// job with a message naming what is missing, except where this build can prove that
// there is nothing to do (said at each such stand-in).

class VX_Analysis;
class VX_BinaryFile;
class VX_MeshSet;
class VX_DomainSymmetricMatrixProfile;
class VX_PostFileType;
struct VX_ControlSolidElement;
template <class T>
class VX_SimpleArray;
class VX_GlobalPotentials;
class VX_MeshSetPotentials;
class VX_SystemPotentials;
class VX_TextFile;
struct cg_iteration;
template <typename T>
class VX_Equation;
template <typename T>
class VX_Matrix;
template <typename T>
class VX_DomainVectors;
struct TimeSteps;

namespace pending {

// Writes "**** <what> is not available yet. Job stops. ****\n" to "stderr" and "check"
// and stops the job with code 1.
[[noreturn]] void stop(const char* what);
// A card block whose reader is missing. When input still holds a data line (the block
// is in the input), writes "**** The <block> (card No.<n> of file <name>) cannot be
// read: <reader> is not available yet. Job stops. ****\n" to "stderr" and "check" and
// stops the job with code 1. At the end of the input writes "**** No <block> in file
// <name> (<reader> is not available yet): skipped. ****\n" to "check" and returns. The
// input is left where it was.
void block(VX_TextFile* input, const char* block, const char* reader);
// Writes "**** <what> is not available yet and is skipped: <reason>. ****\n" to "check".
void note(const char* what, const char* reason);
// For the real readers that follow stand-in blocks: true, with "**** No <block> in
// file <name>: <consequence>. ****\n" in "check", when the input ends before the block
// (a run whose input stops where the stand-ins begin).
bool input_ends_before(VX_TextFile* input, const char* block, const char* consequence);

// Post-processing calculations.
void read_B_integration_points(VX_TextFile* input);
void read_iron_loss_parameters(VX_TextFile* input);
void heat_averaging(VX_MeshSet* meshSet);

}  // namespace pending
