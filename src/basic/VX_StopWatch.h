#pragma once

// CPU time of this process in seconds (the processor clock).
double cpu_seconds();

// Phase clock: the utime of a lap is the CPU time since the previous lap; the stime
// is always 0.
void phase_lap(double& utime, double& stime);

// Pairs (utime, stime) of the five run phases: input and pre-processing, matrix
// making, pre-conditioning (never measured), equation solving, post-processing.
extern double phase_times[5][2];
