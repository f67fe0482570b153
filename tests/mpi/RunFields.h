#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/ModelRun.h"

// Whole runs on every process of an MPI test, and the comparison of their element
// fields with those of another division of the same model.
namespace vxtest {

// Runs every phase of a whole run of `input` on all processes together, each in its own
// run directory, which also gets the files of `files` (name, text); `make` gives the
// analysis (null: the one the head cards ask for); `report` gets it after the run.
void run_on_all_processes(const std::string& input, const std::function<VX_Analysis*()>& make,
                          const std::function<void(VX_Analysis&)>& report,
                          const std::map<std::string, std::string>& files = {});

// On process 0: both field lists name the same element centres in order and their flux
// densities agree to `tolerance` times the largest |B| of `reference`.
void expect_same_fields(const std::vector<ElementField>& fields,
                        const std::vector<ElementField>& reference, double tolerance,
                        const std::string& what);

}  // namespace vxtest
