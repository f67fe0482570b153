#pragma once

#include <string>
#include <vector>

// The run directories of all processes (indexed by process, each ending with "/"), once
// the start-up has gathered them; none before. A process that stops the job alone (its
// copy of the input, its files or its disk differ from the others') writes its reason
// into the other processes' "stderr" through them, so every process's "stderr" names the
// process that stopped the job (stop_run).
void set_process_run_directories(std::vector<std::string> directories);
