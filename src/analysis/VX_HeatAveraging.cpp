#include "analysis/VX_HeatAveraging.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisCards.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_SlidingEdgeRates.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "post/VX_Heat.h"
#include "post/VX_PostField.h"
#include "postfile/VX_PostCalculation.h"
#include "postfile/results/VX_CurrentResult.h"
#include "postfile/results/VX_IronLoss.h"

void read_iron_loss_parameters(VX_TextFile* input, IronLossParameters& parameters) {
  read_card(input, "* FREQUENCY * ALPHA * BETA * GAMMA *\n", "%lf %lf %lf %lf");
  double* v = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
  require_fields(input, {{1, v[0] > 0.0, "more than 0"},
                         {2, v[1] >= 0.0, "0 or more"},
                         {3, v[2] >= 0.0, "0 or more"},
                         {4, v[3] >= 0.0, "0 or more"}});
  parameters = IronLossParameters{v[0], v[1], v[2], v[3]};
}

bool iron_loss_wanted(const VX_AnalysisType& type, const PostOutputOptions& P,
                      const PostFileOut& file) {
  return type.staticKind != 0 &&
         (P.calc_iron_loss != 0 || (P.iron_loss != 0 && file.post_data_file != 0));
}

namespace {

// One stored step read back.
struct StoredStep {
  VX_ServiceOwned<VX_DomainVectors<double>> vector;
  int step = 0;
  double time = 0.0;
  long slideState = -1;  // offset of the record's slide states in "solution"
};

void star_line(FILE* out) {
  for (int k = 0; k < 97; ++k) std::fputc('*', out);
  std::fputc('\n', out);
}

bool single_file_type(int postDataFile) { return postDataFile == 6 || postDataFile == 8; }

// The running sums of one window: heat per element and per material, weighted by the
// steps' time intervals (J).
struct HeatSums {
  std::vector<double> elements;
  std::vector<double> materials;
  double total = 0.0;

  void Add(const VX_Heat& heat, double dt) {
    if (elements.size() < heat.values.size()) elements.resize(heat.values.size(), 0.0);
    if (materials.size() < heat.materialTotals.size()) {
      materials.resize(heat.materialTotals.size(), 0.0);
    }
    for (size_t k = 0; k < heat.values.size(); ++k) elements[k] += dt * heat.values[k];
    for (size_t k = 0; k < heat.materialTotals.size(); ++k) {
      materials[k] += dt * heat.materialTotals[k];
    }
    total += dt * heat.total;
  }
  void Scale(double factor) {
    for (double& v : elements) v *= factor;
    for (double& v : materials) v *= factor;
    total *= factor;
  }
  void Zero() { *this = HeatSums{}; }
};

}  // namespace

void heat_averaging(VX_Analysis* analysis, VX_MeshSet* meshSet, VX_PostCalculation* post) {
  VX_CHECK(analysis && post);
  VX_AnalysisServices& services = analysis->AnalysisServices();
  const VX_AnalysisSettings& settings = analysis->Settings().analysis;
  VX_CHECK(!settings.outputSteps.steps.empty());
  const OutputStepRange window = settings.outputSteps.steps[0];
  VX_CHECK(window.interval >= 1);
  const int N = window.interval;
  TimeSteps* table = analysis->timeSteps ? analysis->timeSteps : time_steps;
  const VX_AnalysisType& type = analysis->AnalysisType();
  const bool transient = type.staticKind == 0;
  const int n = !transient ? 1 : (table && table->timeDiffLevels == 2 ? 2 : 3);
  const PostFileOut& card = analysis->Settings().postFileOut;
  const bool half = card.average < 0;
  const int limit = half ? N / 2 : N;
  const PostOutputOptions& P = settings.output;
  const int postDataFile = card.post_data_file;
  FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr;

  VX_MeshSetPotentials* potentials = analysis->MeshSetPotentials();
  const bool slidingMeshes = type.displacement2 != 0;
  VX_EdgeRates edgeRates;
  // The n buffers of the window, and with three levels the record before them: the last
  // stored step has no following record and takes its derivative from the three records
  // up to it.
  std::vector<StoredStep> buffers(static_cast<size_t>(n));
  for (StoredStep& b : buffers) b.vector = services.new_solution_vector(potentials);
  StoredStep before;
  if (n == 3) before.vector = services.new_solution_vector(potentials);
  VX_ServiceOwned<VX_DomainVectors<double>> derivative, work;
  if (transient) {
    derivative = services.new_solution_vector(potentials);
    work = services.new_solution_vector(potentials);
  }
  services.prepare_output_sources(meshSet);

  std::unique_ptr<VX_Heat> heat;
  if (transient) {
    if (const char* reason = heat_refusal(post->field)) {
      stop_run(1, StopLog::errors_and_check, reason);
    }
    heat = std::make_unique<VX_Heat>(post->field, 0.0, analysis->fieldSources.get());
  }
  HeatSums sums;
  std::unique_ptr<VX_IronLoss> ironLoss;
  if (iron_loss_wanted(type, P, card)) {
    VX_IronLossSettings s;
    s.method = P.calc_iron_loss;
    s.file = P.iron_loss;
    s.magnetic = P.magnetic;
    s.postDataFile = postDataFile;
    s.halfPeriod = half;
    s.parameters = settings.ironLoss;
    ironLoss = std::make_unique<VX_IronLoss>(post->field, s, card);
  }

  if (!analysis->solutionFile) analysis->solutionFile = std::make_unique<VX_SolutionFile>("solution");
  VX_SolutionFile* file = analysis->solutionFile.get();
  // A step counts as read only when every process has read the same one, so that all of
  // them leave the loop together (the heat of a step is collective).
  auto read = [&services, &type, file](StoredStep& b) {
    const bool own =
        read_solution_record(services, type, file, &b.step, &b.time, *b.vector, &b.slideState);
    return agree_stored_step(*file, own, b.step);
  };
  const double startTime = table ? table->initialTime : 0.0;
  double previousTime = startTime;
  bool haveBefore = false;  // `before` holds the record before buffer 0
  // With two levels the step after a start that is no level differences with the record
  // after it, read ahead into `ahead`.
  StoredStep ahead;
  bool haveAhead = false;
  auto start = [&]() {
    file->OpenRecords();
    haveAhead = false;
    for (int i = 0; i + 1 < n; ++i) {
      if (!read(buffers[static_cast<size_t>(i)])) {
        stop_runf(1, StopLog::errors, "****  time step %d cannot be read from file_solutions ****\n",
                  i);
      }
    }
    haveBefore = false;
    previousTime = n > 1 ? buffers[static_cast<size_t>(n / 2 - 1)].time : startTime;
  };
  start();
  const int leftOut =
      transient && n > 1 ? start_record_left_out(*analysis, buffers[0].step, buffers[0].time) : -1;
  if (leftOut >= 0 && n == 2) ahead.vector = services.new_solution_vector(potentials);
  // The next record into the last buffer: the one read ahead, when there is one.
  auto read_next = [&]() {
    if (!haveAhead) return read(buffers[static_cast<size_t>(n - 1)]);
    std::swap(buffers[static_cast<size_t>(n - 1)], ahead);
    haveAhead = false;
    return true;
  };

  int c = 0;
  bool second = false;
  int offset = 0;
  double timeShift = 0.0;
  double windowStart = 0.0;  // time of the window's first step
  double period = 0.0;
  int current = 0;           // the step number as read
  for (;;) {
    // With three levels the window's middle is buffer 1 while records follow; when the
    // file ends the last record read (buffer 1) is a step of its own, with the backward
    // difference over the record before, buffer 0 and itself.
    const bool ended = !read_next();
    const bool lastRecord = ended && n == 3;
    if (ended && !lastRecord) break;
    const StoredStep& middle = buffers[static_cast<size_t>(lastRecord ? n - 2 : n / 2)];
    current = middle.step;
    if (table) {
      table->step = middle.step;
      table->time = middle.time;
    }
    if (middle.step > window.last) {
      file->Close();
      return;
    }
    const double dt = middle.time - previousTime;
    previousTime = middle.time;
    if (middle.step >= window.first + (second ? 1 : 0)) {
      const int step = middle.step + offset;
      const double time = middle.time + timeShift;
      if (table) table->step = step;
      ++c;
      if (c == 1) windowStart = middle.time;
      period += dt;
      // The stored steps of the derivative at this step: the central difference over
      // the buffers, or at the last record the second-order backward one over the record
      // before, buffer 0 and itself. The circuits' supplies take their functions'
      // differences over the same steps.
      const StoredStep* level[3] = {&buffers[0], n > 1 ? &buffers[1] : nullptr,
                                    n > 2 ? &buffers[2] : nullptr};
      int levels = n;
      if (lastRecord && haveBefore) {
        level[0] = &before, level[1] = &buffers[0], level[2] = &buffers[1];
      } else if (lastRecord) {
        // A file of two records: the one-step difference.
        level[2] = nullptr;
        levels = 2;
      }
      if (levels > 1 && level[0]->step == leftOut) {
        // The start is no level: the step after it differences forward, with two
        // levels over the record read ahead (none at the end of the file: one level).
        level[0] = level[1], level[1] = level[2], level[2] = nullptr;
        --levels;
        if (levels == 1 && n == 2 && read(ahead)) {
          haveAhead = true;
          level[1] = &ahead;
          levels = 2;
        }
      }
      VX_StepDifference steps;
      if (transient) {
        steps.levels = levels;
        steps.backward = lastRecord && levels == 3;
        steps.zeroStart = level[0]->step == 0;
        for (int i = 0; i < levels; ++i) steps.times[i] = level[i]->time;
      }
      analysis->solutionSteps = steps;
      analysis->SetSolution(*middle.vector);
      VX_DomainVectors<double>* rate = nullptr;
      if (transient) {
        VX_Vector<double>* x[3] = {nullptr, nullptr, nullptr};
        double stored[3] = {0.0, 0.0, 0.0};
        int numbers[3] = {0, 0, 0};
        for (int i = 0; i < levels; ++i) {
          x[i] = level[i]->vector.get();
          stored[i] = level[i]->time;
          numbers[i] = level[i]->step;
        }
        double t[3] = {0.0, 0.0, 0.0};
        level_times(table, levels, numbers, stored, t);
        if (steps.backward) {
          backward_time_derivative_of_vectors(t, x, *derivative, *work);
        } else if (levels > 1) {
          time_derivative_of_vectors(levels, number_of_unknowns, t, x, *derivative, *work);
        } else {
          derivative->Zero();
        }
        analysis->SetSolutionDerivative(*derivative, steps);
        rate = analysis->solutionDerivative.get();
        // The sliding edges difference their own values, each step's through its links.
        if (slidingMeshes && levels > 1) {
          long states[3] = {-1, -1, -1};
          for (int i = 0; i < levels; ++i) states[i] = level[i]->slideState;
          form_sliding_edge_rates(services, file, potentials->OwnMeshPotentials(), levels,
                                  steps.backward, t, x, states, edgeRates);
          post->field.edgeRates = &edgeRates;
        }
      }
      // The window has read the slide states of the records after this step: its own
      // links are read again before its heat.
      if (slidingMeshes && n > 1) read_slide_states_at(services, file, middle.slideState);
      // The sources (a circuit's currents among them) take the step's time once its
      // solution and rate are set, as in the output of each step.
      services.set_source_time(middle.time);
      post->field.SetVectors(analysis->solution.get(), rate);
      if (transient && c <= limit) {
        heat->Calculate();
        sums.Add(*heat, dt);
      }
      post->field.edgeRates = nullptr;
      if (ironLoss) ironLoss->TrackStep(step, time, dt, c, second);
      if (c == N) {
        if (transient || ironLoss) {
          if (transient) sums.Scale((second ? 2.0 : 1.0) / period);
          if (output) {
            star_line(output);
            std::fprintf(output,
                         "*             Average from  Step No. %5d to  Step No. %d. Period  "
                         "%18.10e sec      *\n",
                         step - N + 1, step, period);
            star_line(output);
            std::fputc('\n', output);
            std::fflush(output);
          }
        }
        if (transient) {
          if (P.q_average || P.q_heat) print_heat_table(output, sums.materials, sums.total, false,
                                                   analysis->fieldSources.get());
          if (postDataFile != 0 && P.heat && ffile_heat) {
            FILE* stream = ffile_heat->Stream();
            const bool single = single_file_type(postDataFile);
            if (single) post_file_type->BeginStep(stream, step, time);
            sums.elements.resize(heat->values.size(), 0.0);
            output_average_heat_file(stream, step, time, sums.elements, *meshSet, card);
            if (single) post_file_type->EndStep(stream);
          }
          sums.Zero();
        }
        if (ironLoss) ironLoss->Evaluate(step, time, period, c);
        c = 0;
        period = 0.0;
      }
    }
    if (half && !second && c == N / 2 + 1) {
      // The second half of the period: the file is read again from its start, the
      // steps continuing the numbering and the times of the first half.
      second = true;
      offset = current - window.first;
      timeShift = middle.time - windowStart;
      start();
      continue;
    }
    if (lastRecord) break;
    // The oldest buffer takes the next record; with three levels it is kept as the
    // record before the window.
    if (n == 3) {
      std::swap(before, buffers[0]);
      haveBefore = true;
    }
    for (int i = 0; i + 1 < n; ++i) {
      std::swap(buffers[static_cast<size_t>(i)], buffers[static_cast<size_t>(i + 1)]);
    }
  }
  if (ffile_check && ffile_check->Stream()) {
    std::fprintf(ffile_check->Stream(), "last stepNo.= %d\n", c);
    std::fflush(ffile_check->Stream());
  }
  if (current < window.last && output) {
    std::fprintf(output, "\n****  time step %d cannot be read from file_solutions ****\n",
                 current + 1);
    std::fflush(output);
  }
  file->Close();
}
