#pragma once

class VX_AnalysisServices;
class VX_BinaryFile;
class VX_MeshPotentials;
struct VX_EdgeRates;
template <class T>
class VX_Vector;

// The time derivatives of the sliding edges of a stator/rotor run's own domain mesh over
// the stored steps of one output derivative: levels steps x[i] (read back in the stored
// slide layout) at times t[i], whose slide states stand at offsets states[i] of file.
// Each step's states are read again and the edges valued through them, so that an edge
// that moves with its mesh differences its own values; the difference is that of the
// derivative vector (backward: the second-order backward one over three steps, else the
// mean of the one-step differences). The file returns to where it stood; the slide
// states left are those of the last level, which the caller reads again for its step.
// rates gets one entry per edge of own's mesh. Nothing is communicated.
void form_sliding_edge_rates(VX_AnalysisServices& services, VX_BinaryFile* file,
                             VX_MeshPotentials* own, int levels, bool backward, const double* t,
                             VX_Vector<double>* const* x, const long* states,
                             VX_EdgeRates& rates);

// Reads the slide states of the stored step at offset `at` of file again and returns to
// where the file stood.
void read_slide_states_at(VX_AnalysisServices& services, VX_BinaryFile* file, long at);
