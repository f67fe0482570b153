#pragma once

// The history file "history" (run-file slot ffile_history): one row per output step and
// one column per term of the input's HISTORY block (a line whose first seven characters
// are HISTORY in any case, then blank-separated term words up to END or the end of the
// file). The computing code binds the terms to the values it keeps up to date; each
// output step writes their current values. Process-wide state.

// Scans the input file (input_file_name(), in the run directory) for the HISTORY
// block. Found: opens "history" for writing, makes the term list and returns 1; else
// returns 0 and the run has no history. A list made earlier is replaced.
int read_history();

// Binds the terms of one quantity to values (ignoring case):
//  "TIME": the first term beginning with TIME, to values[0] (unit sec);
//  "FORCT...": every term FORC?T (axis letter X, Y or Z fifth), to values[axis] (N);
//  "FORC...": every term FORC?<MAT_ID>, to values[3 x material index + axis] (N);
//  "QT...": the first term beginning with QT, to values[0] (W);
//  "Q...": every term Q<MAT_ID>, to values[material index] (W);
// the material index being the position of the MAT_ID in the run's solid material list.
// values must stay valid while rows are written. Nothing without a term list.
void bind_history_terms(double* values, const char* quantity);

// Writes one row: before the first, a row of the term names and a row of their units
// ("%-13s" each); then every term's value as "%12.5e " (0 for a term that nothing
// bound), the line end, and flushes the file. Nothing without a term list.
void write_history();

// Releases the term list; the run then has no history until read_history finds one.
void release_history();
