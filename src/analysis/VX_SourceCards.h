#pragma once

class VX_TextFile;

// Reads the time-function cards that follow the SOURCE block into the process's
// table, with the analysis's kind, frequency and input release. While the SOURCE
// block itself is not read, an input that ends before these cards skips them with a
// note in "check".
void read_time_evolution_cards(VX_TextFile* input);
