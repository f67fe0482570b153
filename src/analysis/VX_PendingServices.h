#pragma once

#include <cstdio>
#include <vector>

// Stand-ins for the services that the run calls in subsystems that are not built yet.
// Each one is reached through the services the run implements (analysis/wiring); when
// a subsystem is built, those services call the real operations and its stand-ins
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
// For the readers of optional trailing blocks: true, with "**** No <block> in
// file <name>: <consequence>. ****\n" in "check", when the input ends before the block
// (a run whose input ends before the block).
bool input_ends_before(VX_TextFile* input, const char* block, const char* consequence);

}  // namespace pending
