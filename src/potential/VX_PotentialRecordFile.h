#pragma once

#include <vector>

#include "matrix/vector/VX_PotentialRecords.h"

class VX_BinaryFile;

// Potential records in the binary work files ("potentials", "solutions"): each process
// reads and writes its own files; nothing here communicates.

// One potential record at the file's position: int32 count n (0 for a reference
// without variables), then per variable its int32 name, int32 position and float64
// coefficient: 4 + 16 n bytes.
void write_potential_variables(VX_BinaryFile& file, const VX_PotentialRef& potential);
// Reads one record written by write_potential_variables into variables (resized to its
// count); returns -1 for a record without variables, else the count. A file that ends
// inside the record, or a count the rest of the file cannot hold, stops the job naming
// the file and the record's position.
int read_potential_variables(VX_BinaryFile& file, std::vector<VARIABLE>& variables);
// Moves past one record; returns the result of the seek (0 when it moved). A file that
// ends before the count stops the job as read_potential_variables does.
int skip_potential_variables(VX_BinaryFile& file);
// Stops the job: the file ends inside the potential record that begins at byte at.
[[noreturn]] void stop_short_potential_record(VX_BinaryFile& file, long long at);
