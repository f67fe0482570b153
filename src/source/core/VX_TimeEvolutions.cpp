#include "source/core/VX_TimeEvolutions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "parser/VX_EquationParser.h"
#include "source/core/VX_DefinitionCards.h"
#include "source/core/VX_SourceReaders.h"

int psim_function_count = 0;
int psim_output_count = 0;
TIME_EVOLUTIONS time_evolutions;

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// Scans count reals of the current card; a missing or non-finite value is a card error.
void scan_reals(VX_TextFile* input, const char* format, int count, double* values) {
  if (std::sscanf(CARD_INPUT.line, format, &values[0], &values[1], &values[2], &values[3],
                  &values[4], &values[5], &values[6]) != count) {
    card_error(input, (std::to_string(count) + " real values are wanted"));
  }
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) card_error(input, "the values must be finite");
  }
}

// Scans count ints of the current card; a missing value is a card error.
void scan_ints(VX_TextFile* input, const char* format, int count, int* values) {
  if (std::sscanf(CARD_INPUT.line, format, &values[0], &values[1]) != count)
    card_error(input, (std::to_string(count) + " integers are wanted"));
}

double* new_table_array(int n, const char* name) {
  return static_cast<double*>(named_calloc(static_cast<size_t>(n), sizeof(double), name));
}

}  // namespace

VX_SimpleFunction::VX_SimpleFunction(const Phasor& phasor)
    : C3(-phasor.amplitude * std::sin(phasor.phase)),
      C4(phasor.amplitude * std::cos(phasor.phase)),
      TCYCLE(1.0 / (phasor.angularFrequency / 6.2831853071796)) {}

double VX_SimpleFunction::AngularFrequency() const { return two_pi / TCYCLE; }

void VX_SimpleFunction::Read(VX_TextFile* input) {
  read_card(input, "*   C0    *   C1    *   C2    *   C3     *   C4     *  C5    *   C6    *\n",
            "%lf %lf %lf %lf %lf %lf %lf");
  double c[7];
  scan_reals(input, "%lf %lf %lf %lf %lf %lf %lf", 7, c);
  C0 = c[0], C1 = c[1], C2 = c[2], C3 = c[3], C4 = c[4], C5 = c[5], C6 = c[6];
  if (context.ac) {
    // An AC analysis solves for one phasor at its frequency: a constant, a ramp or a
    // decaying term would otherwise be dropped without a word.
    const int terms[] = {0, 1, 2, 5, 6};
    for (int k : terms) {
      if (c[k] == 0) continue;
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "C%d = %g: an AC analysis takes only the terms C3 sin(wt) + C4 cos(wt) of a "
                    "time function",
                    k, c[k]);
      card_error_reason(input, reason);
    }
  }
  read_card(input, "*  TEXP   *   TCYCLE  *\n", "%lf %lf");
  scan_reals(input, "%lf %lf", 2, c);
  require_fields(input, {{1, c[0] >= 0, "0 or more"}, {2, c[1] >= 0, "0 or more"}});
  // A term that decays or oscillates needs a time constant or a period it can divide by.
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  const bool periodic = C3 != 0 || C4 != 0 || C5 != 0 || C6 != 0;
  if (decaying && c[0] == 0)
    card_error(input,
               "TEXP 0: the terms C2, C5 and C6 decay with TEXP, which must then be more than 0");
  if (periodic && c[1] == 0) {
    const int term = C3 != 0 ? 3 : C4 != 0 ? 4 : C5 != 0 ? 5 : 6;
    char reason[200];
    if (context.ac) {
      std::snprintf(reason, sizeof reason,
                    "TCYCLE 0: the term of C%d oscillates with the period TCYCLE, which an AC "
                    "analysis takes as 1/FREQUENCY = %.10g s; give that period",
                    term, two_pi / context.frequency->AngularFrequency());
    } else {
      std::snprintf(reason, sizeof reason,
                    "TCYCLE 0: the term of C%d oscillates with the period TCYCLE (s), which "
                    "must be greater than 0",
                    term);
    }
    card_error_reason(input, reason);
  }
  if (context.ac && periodic) {
    const double period = two_pi / context.frequency->AngularFrequency();
    if (!(std::fabs(c[1] - period) <= 1e-9 * period)) {
      char reason[160];
      std::snprintf(reason, sizeof reason,
                    "TCYCLE = %.10g s is not 1/FREQUENCY = %.10g s of the AC analysis", c[1],
                    period);
      card_error_reason(input, reason);
    }
  }
  TEXP = c[0];
  TCYCLE = c[1];
}

Phasor VX_SimpleFunction::ToPhasor() const {
  Phasor phasor;
  phasor.amplitude = std::hypot(C3, C4);
  phasor.phase = phasor.amplitude != 0 ? std::atan2(-C3, C4) : 0.0;
  phasor.angularFrequency = TCYCLE != 0 ? two_pi / TCYCLE : 0.0;
  return phasor;
}

double VX_SimpleFunction::Value(double t, int) const {
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  const bool periodic = C3 != 0 || C4 != 0 || C5 != 0 || C6 != 0;
  const double e = decaying ? std::exp(-t / TEXP) : 0.0;
  const double w = periodic ? AngularFrequency() : 0.0;
  double f = C0;
  if (C1 != 0) f += C1 * t;
  if (C2 != 0) f += C2 * e;
  if (C3 != 0) f += C3 * std::sin(w * t);
  if (C4 != 0) f += C4 * std::cos(w * t);
  if (C5 != 0) f += C5 * e * std::sin(w * t);
  if (C6 != 0) f += C6 * e * std::cos(w * t);
  return f;
}

double VX_SimpleFunction::Magnitude(double t, const std::vector<double>& runTimes) const {
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  auto terms = [&](double s) {
    const double e = decaying ? std::exp(-s / TEXP) : 0.0;
    return std::fabs(C0) + std::fabs(C1 * s) + std::fabs(C2) * e + std::fabs(C3) + std::fabs(C4) +
           (std::fabs(C5) + std::fabs(C6)) * e;
  };
  double largest = terms(t);
  for (const double time : runTimes) largest = std::max(largest, terms(time));
  return largest;
}

double VX_SimpleFunction::Rounding(double t) const {
  const bool periodic = C3 != 0 || C4 != 0 || C5 != 0 || C6 != 0;
  if (!periodic) return 0.0;
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  const double e = decaying ? std::exp(-t / TEXP) : 0.0;
  return 4 * DBL_EPSILON * std::fabs(AngularFrequency() * t) *
         (std::fabs(C3) + std::fabs(C4) + (std::fabs(C5) + std::fabs(C6)) * e);
}

double VX_SimpleFunction::Derivative(double t) const {
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  const bool periodic = C3 != 0 || C4 != 0 || C5 != 0 || C6 != 0;
  const double e = decaying ? std::exp(-t / TEXP) : 0.0;
  const double w = periodic ? AngularFrequency() : 0.0;
  double d = C1;
  if (C2 != 0) d -= C2 / TEXP * e;
  if (C3 != 0) d += C3 * w * std::cos(w * t);
  if (C4 != 0) d -= C4 * w * std::sin(w * t);
  if (C5 != 0) d += C5 * e * (w * std::cos(w * t) - std::sin(w * t) / TEXP);
  if (C6 != 0) d += C6 * e * (-std::cos(w * t) / TEXP - w * std::sin(w * t));
  return d;
}

double VX_SimpleFunction::Integral(double a, double b) const {
  const bool decaying = C2 != 0 || C5 != 0 || C6 != 0;
  const bool periodic = C3 != 0 || C4 != 0 || C5 != 0 || C6 != 0;
  const double u = decaying ? -1.0 / TEXP : 0.0;
  const double w = periodic ? AngularFrequency() : 0.0;
  auto primitive = [&](double t) {
    const double e = decaying ? std::exp(-t / TEXP) : 0.0;
    double F = (C0 + C1 * t / 2) * t;
    if (C2 != 0) F += C2 * e / u;
    if (C3 != 0) F -= C3 * std::cos(w * t) / w;
    if (C4 != 0) F += C4 * std::sin(w * t) / w;
    if (C5 != 0) F += C5 * e * (u * std::sin(w * t) - w * std::cos(w * t)) / (u * u + w * w);
    if (C6 != 0) F += C6 * e * (u * std::cos(w * t) + w * std::sin(w * t)) / (u * u + w * w);
    return F;
  };
  return primitive(b) - primitive(a);
}

void PhaserFunction::Read(VX_TextFile* input) {
  read_card(input, "*  AMPLITUDE   *  TCYCLE(s)   *   PHASE(deg)  *\n", "%lf %lf %lf");
  double v[7];
  scan_reals(input, "%lf %lf %lf", 3, v);
  if (v[1] <= 0) card_error(input, "TCYCLE must be more than 0");
  phasor.amplitude = v[0];
  phasor.angularFrequency =
      context.ac && context.release >= 7.9 ? context.frequency->AngularFrequency() : two_pi / v[1];
  phasor.phase = v[2] * pi / 180;
}

double PhaserFunction::Value(double t, int) const {
  return phasor.amplitude * std::cos(phasor.angularFrequency * t + phasor.phase);
}

double PhaserFunction::Rounding(double t) const {
  return 4 * DBL_EPSILON * std::fabs(phasor.angularFrequency * t + phasor.phase) *
         std::fabs(phasor.amplitude);
}

double PhaserFunction::Derivative(double t) const {
  return -phasor.amplitude * phasor.angularFrequency *
         std::sin(phasor.angularFrequency * t + phasor.phase);
}

TIME_TABLE::TIME_TABLE(int n, const double* times, const double* values, double cycle)
    : N(n), CYCLE(cycle), timeName("time_table->time"), valueName("time_table->value") {
  VX_CHECK(n >= 1);
  time = new_table_array(n, timeName);
  value = new_table_array(n, valueName);
  std::memcpy(time, times, sizeof(double) * static_cast<size_t>(n));
  std::memcpy(value, values, sizeof(double) * static_cast<size_t>(n));
  ComputeTolerance();
}

TIME_TABLE::~TIME_TABLE() {
  if (time) named_free(time, timeName);
  if (value) named_free(value, valueName);
}

void TIME_TABLE::ComputeTolerance() {
  double smallest = 1e10;
  double largest = 0.0;
  for (int i = 0; i + 1 < N; ++i) {
    const double step = time[i + 1] - time[i];
    if (step != 0 && step < smallest) smallest = step;
  }
  for (int i = 0; i < N; ++i) largest = std::max(largest, std::fabs(time[i]));
  // Wide enough that a time on a breakpoint, rounded, stays within it.
  tolerance = std::max(smallest * 1e-10, 64 * DBL_EPSILON * largest);
}

void TIME_TABLE::Read(VX_TextFile* input) {
  read_card(input, "* NO_TIME_POINTS * CYCLE *\n", "%d %lf");
  int n = 0;
  double cycle = 0;
  std::sscanf(CARD_INPUT.line, "%d %lf", &n, &cycle);
  require_fields(input, {{1, n >= 2, "2 or more"},
                         {2, cycle >= 0 && std::isfinite(cycle), "0 (no repetition) or more"}});
  N = n;
  CYCLE = cycle;
  time = new_table_array(n, timeName);
  value = new_table_array(n, valueName);
  const char* rowTitle = "*   Time (sec)   *   Value  *\n";
  if (check_stream) std::fputs(rowTitle, check_stream);
  // The rows are further lines of this title, which names their fields.
  input->cardTitle = rowTitle;
  for (int i = 0; i < n; ++i) {
    read_card(input, nullptr, "%lf %lf");
    double v[7];
    scan_reals(input, "%lf %lf", 2, v);
    // The interval search needs non-decreasing times.
    if (i > 0 && v[0] < time[i - 1])
      card_error(input, "the times must not fall from point to point");
    time[i] = v[0];
    value[i] = v[1];
  }
  ComputeTolerance();
}

int TIME_TABLE::Interval(double x) const {
  VX_CHECK(N >= 2);
  if (x <= time[0]) return 1;
  for (int k = 1; k < N; ++k) {
    if (x <= time[k]) return k;
  }
  return N - 1;
}

double TIME_TABLE::Interpolate(int k, double x) const {
  return value[k - 1] + (x - time[k - 1]) * (value[k] - value[k - 1]) / (time[k] - time[k - 1]);
}

double TIME_TABLE::Reduced(double x) const {
  if (CYCLE == 0) return x;
  // The exact remainder, in one step whatever the number of cycles (a CYCLE far below
  // the time would take as many subtractions as there are cycles): a time after the
  // start that ends a cycle keeps the end of the table, and a time before the start
  // counts back from the end.
  double r = std::fmod(x, CYCLE);
  if (r < 0) {
    r += CYCLE;
  } else if (r == 0 && x > 0) {
    r = CYCLE;
  }
  return r;
}

double TIME_TABLE::Value(double t, int side) const {
  if (N == 1) return value[0];
  // Half the breakpoint tolerance, and no less than the rounding of t itself: a step
  // time far from 0 carries a rounding of its own that a breakpoint must absorb.
  const double h = std::max(tolerance / 2, 32 * DBL_EPSILON * std::fabs(t));
  double x = t;
  if (CYCLE != 0) {
    // The place of t in its cycle. A time within h of a whole number of cycles, on
    // either side of 0, is on the end of a cycle: the value at the end of the table,
    // the next cycle's start just after it. Reducing t before the side is applied
    // leaves no residue of the reduction to be read as a value near the start.
    x = std::fmod(t, CYCLE);
    if (x < 0) x += CYCLE;
    if (x <= h || CYCLE - x <= h) x = side > 0 ? 0.0 : CYCLE;
  }
  if (side > 0) x += h;
  if (side < 0) x -= h;
  // The plain value on a jump is the value before it, and a time within h after a jump
  // is on it: a step time rounded lands on either side of a jump placed there, and each
  // step must take the jump alike.
  if (side == 0) {
    for (int i = 0; i + 1 < N; ++i) {
      if (time[i] == time[i + 1] && x > time[i] && x - time[i] <= h) {
        x = time[i];
        break;
      }
    }
  }
  const int k = Interval(x);
  // The interval is a jump only at an end of the table: beyond it the table keeps the
  // value past the jump, on it the value before.
  if (time[k] == time[k - 1]) return x > time[k] ? value[k] : value[k - 1];
  if (side > 0) x -= h;
  if (side < 0) x += h;
  return Interpolate(k, x);
}

double TIME_TABLE::Magnitude(double, const std::vector<double>&) const {
  double largest = 0.0;
  for (int i = 0; i < N; ++i) largest = std::max(largest, std::fabs(value[i]));
  return largest;
}

double TIME_TABLE::Derivative(double t) const {
  if (N == 1) return 0.0;
  const int k = Interval(Reduced(t));
  if (time[k] == time[k - 1]) return 0.0;
  return (value[k] - value[k - 1]) / (time[k] - time[k - 1]);
}

double TIME_TABLE::Integral(double a, double b) const {
  if (N == 1) return value[0] * (b - a);
  if (b < a) return -Integral(b, a);
  // Trapezoids over the intervals that [a, b] meets, the first and last intervals
  // reaching beyond the table. A jump adds nothing inside the table; before a jump at
  // its start and after one at its end the value is constant.
  double sum = 0;
  int k = Interval(a);
  while (a < b) {
    double o = a;
    if (time[k] != time[k - 1]) {
      o = k == N - 1 || time[k] > b ? b : time[k];
      sum += (o - a) * (Interpolate(k, a) + Interpolate(k, o)) / 2;
    } else if (a < time[k]) {
      o = std::min(time[k], b);
      sum += (o - a) * value[k - 1];
    } else if (k == N - 1) {
      o = b;
      sum += (o - a) * value[k];
    }
    a = o;
    if (k < N - 1) ++k;
  }
  return sum;
}

void PSIM_TYPE::Read(VX_TextFile* input) {
  read_card(input, "* PSIM_ID* PSIM_OUT_ID \n", "%d %d");
  int v[2];
  scan_ints(input, "%d %d", 2, v);
  require_fields(input, {{1, v[0] >= 1, "1 or more"}, {2, v[1] >= 0, "0 or more"}});
  PSIM_ID = v[0];
  PSIM_OUT_ID = v[1];
  ++psim_function_count;
  if (PSIM_OUT_ID != 0) ++psim_output_count;
}

// No live exchange with the simulator runs inside this system: the function holds the
// last value handed to it (0 before any).
double PSIM_TYPE::Value(double, int) const { return lastValue; }

const Phasor& TIME_EVOLUTION::AcPhasor() const {
  if (OPTION != 0 && OPTION != 2) {
    stop_runf(1, StopLog::errors_and_check,
              "**** Time Evolution ID %d (OPTION %d) has no phasor: an AC analysis takes only "
              "OPTION 0 or 2. *******\n",
              TIME_ID, OPTION);
  }
  return phasor;
}

void TIME_EVOLUTIONS::Read(VX_TextFile* input, const TimeFunctionContext& context) {
  // The table holds the functions of this input only: entries of an earlier run in the
  // same process would otherwise be found first by their TIME_ID.
  for (int i = 0; i < Count(); ++i) {
    delete elements[i];
    elements[i] = nullptr;
  }
  SetCount(0);
  read_card(input, "* NO_DATA *\n", "%d");
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%d", &count);
  require_fields(input, {{1, count >= 1, "1 or more"}});
  for (int i = 0; i < count; ++i) {
    auto entry = std::make_unique<TIME_EVOLUTION>();
    read_card(input, "* TIME_ID * OPTION *\n", "%d %d");
    int v[2];
    scan_ints(input, "%d %d", 2, v);
    const int option = v[1];
    require_fields(input, {{1, v[0] >= 1, "1 or more"},
                           {2, (option >= 0 && option <= 4) || option == 11,
                            "0, 1, 2, 3, 4 or 11"}});
    entry->TIME_ID = v[0];
    entry->OPTION = option;
    if (option == 0) {
      auto function = std::make_unique<VX_SimpleFunction>(context);
      function->Read(input);
      entry->phasor = function->ToPhasor();
      entry->function = std::move(function);
    } else if (option == 1) {
      entry->function = std::make_unique<TIME_TABLE>();
      entry->function->Read(input);
    } else if (option == 2) {
      auto function = std::make_unique<PhaserFunction>(context);
      function->Read(input);
      entry->phasor = function->phasor;
      entry->function = std::move(function);
    } else if (option == 11) {
      if (check_stream) std::fputs("* FUNCTION f(t) * t(sec) *\n", check_stream);
      entry->function = read_definition_card(input, "* FUNCTION f(t) *", "t");
    } else if (option == 3) {
      entry->function = source_readers().readMechanicalSystem(input, context);
    } else {
      entry->function = std::make_unique<PSIM_TYPE>();
      entry->function->Read(input);
    }
    for (int j = 0; j < Count(); ++j) {
      if ((*this)[j]->TIME_ID == entry->TIME_ID && check_stream) {
        std::fprintf(check_stream,
                     "** Warning: Time Evolution ID %d is given twice; the first is used. **\n",
                     entry->TIME_ID);
        break;
      }
    }
    Append(entry.release());
  }
  SetCapacity(Count());
}

TIME_EVOLUTION* TIME_EVOLUTIONS::Find(int id, const std::string& asker) const {
  if (id == 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if ((*this)[i]->TIME_ID == id) return (*this)[i];
  }
  const std::string by = asker.empty() ? std::string() : " (the " + asker + ")";
  stop_runf(1, StopLog::errors_and_check,
            "**** Time Evolution ID %d is not found%s: no TIME_ID card of the time functions "
            "has it. *******\n",
            id, by.c_str());
}

TIME_EVOLUTION* TIME_EVOLUTIONS::FindPsim(int id) const {
  if (id == 0) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    const auto* psim = dynamic_cast<const PSIM_TYPE*>((*this)[i]->function.get());
    if (psim && psim->PSIM_ID == id) return (*this)[i];
  }
  return nullptr;
}

double time_evolution_value(double t, const TIME_EVOLUTION* entry, int side) {
  return entry ? entry->function->Value(t, side) : 0.0;
}

double time_evolution_zero_level(double t, const TIME_EVOLUTION* entry,
                                 const std::vector<double>& runTimes) {
  if (!entry || !entry->function) return 0.0;
  const VX_TimeFunction& f = *entry->function;
  return 1e-9 * f.Magnitude(t, runTimes) + f.Rounding(t);
}

bool time_evolution_on_just_after(double t, const TIME_EVOLUTION* entry,
                                  const std::vector<double>& runTimes) {
  if (!entry || !entry->function) return false;
  return std::fabs(entry->function->Value(t, 1)) > time_evolution_zero_level(t, entry, runTimes);
}

namespace {

[[noreturn]] void bad_psim_file(const char* what) {
  stop_runf(1, StopLog::errors, "*** The file %s %s; the job stops ***\n",
            ffile_PSIMout->Name().c_str(), what);
}

}  // namespace

void read_psim_results() {
  FILE* stream = ffile_PSIMout->Open("r");
  int series = 0;
  int extra = 0;
  int points = 0;
  if (std::fscanf(stream, "%d %d %d", &series, &extra, &points) != 3) {
    bad_psim_file("does not begin with its three counts");
  }
  const long long columns = 1LL + series + extra;
  if (series < 1 || extra < 0 || points < 1 || columns * points > 100000000LL) {
    bad_psim_file("gives counts out of range");
  }
  std::vector<double> times(static_cast<size_t>(points));
  std::vector<double> in(static_cast<size_t>(points) * static_cast<size_t>(series));
  for (int p = 0; p < points; ++p) {
    for (long long c = 0; c < columns; ++c) {
      double v = 0;
      if (std::fscanf(stream, "%lf", &v) != 1) bad_psim_file("ends before its last time point");
      if (c == 0) {
        times[static_cast<size_t>(p)] = v;
      } else if (c <= series) {
        in[static_cast<size_t>(p) * static_cast<size_t>(series) + static_cast<size_t>(c - 1)] = v;
      }
    }
  }
  ffile_PSIMout->Close();
  std::vector<double> column(static_cast<size_t>(points));
  for (int s = 1; s <= series; ++s) {
    TIME_EVOLUTION* entry = time_evolutions.FindPsim(s);
    if (!entry) continue;
    for (int p = 0; p < points; ++p) {
      column[static_cast<size_t>(p)] =
          in[static_cast<size_t>(p) * static_cast<size_t>(series) + static_cast<size_t>(s - 1)];
    }
    entry->function = std::make_unique<TIME_TABLE>(points, times.data(), column.data(), 0.0);
  }
  // A function whose series the file lacks would otherwise stay silently zero.
  for (int i = 0; i < time_evolutions.Count(); ++i) {
    const auto* psim = dynamic_cast<const PSIM_TYPE*>(time_evolutions[i]->function.get());
    if (!psim) continue;
    stop_runf(1, StopLog::errors,
              "*** The file %s has %d series, none for PSIM_ID %d of Time Evolution ID %d; the "
              "job stops ***\n",
              ffile_PSIMout->Name().c_str(), series, psim->PSIM_ID, time_evolutions[i]->TIME_ID);
  }
}
