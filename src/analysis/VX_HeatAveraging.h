#pragma once

class VX_Analysis;
class VX_MeshSet;
class VX_PostCalculation;
class VX_TextFile;
struct IronLossParameters;
struct PostOutputOptions;

// The iron-loss parameter card "* FREQUENCY * ALPHA * BETA * GAMMA *" into parameters:
// FREQUENCY > 0 and the exponents >= 0, else a card error.
void read_iron_loss_parameters(VX_TextFile* input, IronLossParameters& parameters);

struct PostFileOut;
struct VX_AnalysisType;

// Whether the period averaging evaluates iron loss: a static (stepped) analysis (by type,
// the run's analysis kind) with print IRON_LOSS set, or file IRON_LOSS with result files
// (by the output switches).
bool iron_loss_wanted(const VX_AnalysisType& type, const PostOutputOptions& output,
                      const PostFileOut& file);

// The period averaging of a run with AVERAGE set, in place of the per-step output: the
// stored steps are read back from "solution" and, over each window of STEP_INTERVAL
// steps of the first output-step range, the Joule heat of a transient analysis is
// averaged (each step weighted by its time interval, divided by the window's span) and
// printed with its period banner and written as the period-average HEAT block; the iron
// loss is tracked and evaluated over the same windows. The derivative of a step is the
// TIME_DIFF difference over its neighbours; the last stored step, which has none after
// it, takes the second-order backward difference with TIME_DIFF 3, so a window that
// ends there is averaged whole; a start that sources switched on at it leave out
// (start_record_left_out) is no level, and the step after it differences with the one
// that follows it. AVERAGE negative averages half a
// period and reads the file again for the second half. Collective: every process reads
// its own file, and a step counts only when every process has read it. The post
// calculation owns the result files and the field the steps are bound into.
void heat_averaging(VX_Analysis* analysis, VX_MeshSet* meshSet, VX_PostCalculation* post);
