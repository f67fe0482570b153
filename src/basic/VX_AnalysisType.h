#pragma once

#include <cstdint>

// The kind of the run's analysis, filled from the fourth head card of the input (and
// corrected by Normalize). The run's settings hold the one record (analysisType); every
// layer that depends on the kind of analysis is handed `const` of it, so the type lives
// at the foundation.
struct VX_AnalysisType {
  // Makes the record consistent after the fourth head card: a STEP value (stepOption)
  // not 0 forces a stepped static analysis, a steady current without time dependence a
  // static one; a static analysis is neither AC nor transient; an AC analysis is
  // magnetic; what is neither static nor AC is transient; electric analyses are linear
  // unless temperature dependence asks for the Newton iteration.
  void Normalize(int stepOption);

  int32_t staticKind = 0;         // 0 time-dependent or AC, 1 static, 2 static driven through steps
  int32_t electricKind = 0;       // 0 magnetic, 1 STATIC was 2, 2 STATIC was 3 (electric fields)
  int32_t ac = 0;                 // AC (frequency-domain, complex) analysis
  int32_t transient = 0;          // time-domain eddy-current analysis
  int32_t displacement1 = 0;      // DISPLACEMENT 1: sources and fields follow a global motion
  int32_t displacement2 = 0;      // DISPLACEMENT 2: stator and rotor meshes with sliding boundaries
  int32_t displacement3 = 0;      // DISPLACEMENT 3: motion cards and deformed meshes
  int32_t anyMotion = 0;          // DISPLACEMENT was not 0
  int32_t nonLinear = 0;          // nonlinear magnetic materials (B-H curves are read)
  int32_t effectiveNonLinear = 0;  // Newton iterations run
  int32_t tempDepend = 0;          // temperature-dependent materials
  int32_t steadyCurrent = 0;       // steady-current (conduction) analysis
  int32_t acOption2 = 0;           // AC 2: material cards carry the permittivity
};
static_assert(sizeof(VX_AnalysisType) == 52, "thirteen 32-bit fields");
