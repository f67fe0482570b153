#pragma once

#include <cstdint>

// The kind of the run's analysis, one record per process, filled from the fourth head
// card of the input (and corrected by Normalize). Everything that depends on the kind
// of analysis asks this record.
struct VX_AnalysisType {
  // The record, created zero-filled on the first call and kept to the end of the
  // process.
  static VX_AnalysisType& Instance();

  // Makes the record consistent after the fourth head card: STEP forces a stepped
  // static analysis, a steady current without time dependence a static one; a static
  // analysis is neither AC nor transient; an AC analysis is magnetic; what is neither
  // static nor AC is transient; electric analyses are linear unless temperature
  // dependence asks for the Newton iteration.
  void Normalize();

  int32_t staticKind;          // 0 time-dependent or AC, 1 static, 2 static driven through steps
  int32_t electricKind;        // 0 magnetic, 1 STATIC was 2, 2 STATIC was 3 (electric fields)
  int32_t ac;                  // AC (frequency-domain, complex) analysis
  int32_t transient;           // time-domain eddy-current analysis
  int32_t displacement1;       // DISPLACEMENT 1: sources and fields follow a global motion
  int32_t displacement2;       // DISPLACEMENT 2: stator and rotor meshes with sliding boundaries
  int32_t displacement3;       // DISPLACEMENT 3: motion cards and deformed meshes
  int32_t anyMotion;           // DISPLACEMENT was not 0
  int32_t nonLinear;           // nonlinear magnetic materials (B-H curves are read)
  int32_t nonlinearNetwork;    // set by the network reader for a nonlinear network element
  int32_t positionIteration;   // set by the mechanical-system reader
  int32_t effectiveNonLinear;  // Newton iterations run
  int32_t tempDepend;          // temperature-dependent materials
  int32_t steadyCurrent;       // steady-current (conduction) analysis
  int32_t acOption2;           // AC 2: material cards carry the permittivity
};
static_assert(sizeof(VX_AnalysisType) == 60, "fifteen 32-bit fields");

// The STEP value of the fourth head card; read only by VX_AnalysisType::Normalize.
extern int step_option;
