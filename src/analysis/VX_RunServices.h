#pragma once

// What the run hands the analysis at its creation: the services of the subsystems that a
// lower layer must reach above itself. Each member points to an object that the run
// (analysis/wiring) owns for its whole life; the analysis passes them on, as arguments or
// at construction, to what it builds.
struct VX_RunServices {};
