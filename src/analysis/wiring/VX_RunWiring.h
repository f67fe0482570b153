#pragma once

#include <string>
#include <vector>

// The wiring of a run: the slots through which a lower layer calls an operation of a
// higher one (the analysis services, the mesh library's run context, mesh input,
// pre-processing steps and facet takers). The installer below is the one place that
// fills them, each with the system's own operation or, while its subsystem is not
// built, its stand-in of analysis/pending.

// Fills every slot of the run. Called once by the program before the input is read (and
// by the test programs whose runs go through the slots; a test may then put recorders
// in single slots).
void install_run_wiring();

// A slot of the run's wiring: the table (the process-wide record), the slot's name and
// whether it holds an operation.
struct VX_RunSlot {
  const char* table;
  const char* slot;
  bool filled;
};

// Every slot of the run, table by table, in the order of the tables' declarations.
std::vector<VX_RunSlot> run_slots();

// "table.slot" (or the hook's name) of every slot that is empty, in run_slots order.
std::vector<std::string> empty_run_slots();

// The start-up check of the wiring: every slot that the run's phases may call holds an
// operation. Otherwise writes "**** The run's wiring leaves <table>.<slot> empty.
// ****\n" per empty slot, then "**** The run's wiring has <n> empty slot(s). Job
// stops. ****\n", to "stderr" and "check" and stops the job with code 3.
void check_run_wiring();
