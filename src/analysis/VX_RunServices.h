#pragma once

// What the run hands the analysis at its creation: the services of the subsystems that a
// lower layer must reach above itself. Each member points to an object that the run
// (analysis/wiring) owns for its whole life; the analysis passes them on, as arguments or
// at construction, to what it builds.
class VX_AnalysisServices;

struct VX_RunServices {
  // The operations of the other subsystems that the analysis input and phases call.
  VX_AnalysisServices* analysis = nullptr;
};
