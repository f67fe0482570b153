#pragma once

#include <string>
#include <vector>

struct VX_Settings;
class VX_TextFile;

// The settings that every process of a run must share: the loops that run in step on
// all processes (solver iterations, Newton iterations, time steps) and the layout of
// the distributed mesh and unknowns end or stay aligned only when each process holds
// the same values.

// One setting as a card names it, with its value as text (exact: "%.17g" for reals).
struct SharedSetting {
  std::string name;
  std::string value;
};

// The solver, Newton, step, mesh and element settings of this process's input (the
// run's settings and the records the input fills), in a fixed order. The one list of
// what must agree across processes.
std::vector<SharedSetting> shared_settings(const VX_Settings& settings);

// The settings list as one text, a "name=value" line per setting.
std::string settings_text(const std::vector<SharedSetting>& settings);

// The report of the settings that differ between processes, given every process's
// settings text in rank order: one line per differing setting, naming it and listing
// its value on process 0 and on each process whose value differs ("(none)" where a
// process does not have the setting). "" when all agree.
std::string settings_disagreement_report(const std::vector<std::string>& texts);

// Collective, once the cards of the input file are read and before anything is built on
// them: when any card of the copies that the processes read (card_disagreement_report)
// or any setting differs between processes, every process stops the run (exit code 1)
// with the report of both in standard error (once), "stderr" and "check". Nothing happens
// with one process.
void check_settings_agree(const VX_Settings& settings, const VX_TextFile& input);
