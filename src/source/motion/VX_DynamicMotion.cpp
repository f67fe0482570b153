/*
 * Turns the mechanical-system cards of a time function into a DYNAMIC_MOTION and later swaps that
 * object for a table of positions from the run file "motion". The cards come in a fixed order;
 * each line is read into CARD_INPUT.line, scanned, checked and stored, and a value out of range
 * goes to card_error. The entries of time_evolutions own the function objects, while
 * last_dynamic_motion only borrows one. The swap in load_motion_time_tables destroys the objects,
 * so the motion reader, which writes direction, axis and mass into them, has to run before it.
 */
#include "source/motion/VX_DynamicMotion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "parser/VX_EquationParser.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_DefinitionCards.h"
#include "source/core/VX_TimeEvolutions.h"

// Set at the end of read_dynamic_motion and put back to null by load_motion_time_tables when its
// object goes, so users must allow for null.
DYNAMIC_MOTION* last_dynamic_motion = nullptr;

// Defined here and not in the header because destroying a unique_ptr needs the complete type, and
// the header only forward-declares the one behind F.
MECHANICAL_SYSTEM::MECHANICAL_SYSTEM() = default;
MECHANICAL_SYSTEM::~MECHANICAL_SYSTEM() = default;
DYNAMIC_MOTION::DYNAMIC_MOTION() = default;
DYNAMIC_MOTION::~DYNAMIC_MOTION() = default;

namespace {

// Reads a card of up to eight reals and up to eight ints in the order of the format.
void scan_card(const char* title, const char* format, VX_TextFile* input) {
  // The numbers stay as text in CARD_INPUT.line; the caller must scan them from there before it
  // reads the next card.
  read_card(input, title, format);
}

VX_XyTablePtr read_points_table(VX_TextFile* input, const char* header) {
  read_card(input, "* NO_POINTS *\n", "%d");
  int n = 0;
  std::sscanf(CARD_INPUT.line, "%d", &n);
  // A count that does not scan leaves n at 0 and is refused too. A point takes at least one byte,
  // so a count above the bytes left cannot be met and is caught before read_xy_table receives it.
  if (n < 1 || n > remaining_card_bytes(input))
    card_error(input, "NO_POINTS must be at least 1 and no more than the rest of the input holds");
  return VX_XyTablePtr(read_xy_table(input, 0, n, header));
}

// Shared first card of springs and dampers. Equal limits pass, so "1 0.5 0.5" is accepted and "1
// 0.5 0.4" is refused.
void read_range_card(VX_TextFile* input, const char* title, int* type, double* lower,
                     double* upper) {
  scan_card(title, "%d %lf %lf ", input);
  std::sscanf(CARD_INPUT.line, "%d %lf %lf ", type, lower, upper);
  if ((*type != 0 && *type != 1) || *upper < *lower)
    card_error(input, "the type must be 0 or 1 and the upper limit not below the lower");
}

}  // namespace

std::vector<int> read_material_ids(VX_TextFile* input, const char* title, int count) {
  // The caller must have checked count: a negative one would become a huge size in this cast.
  std::vector<int> ids(static_cast<size_t>(count));
  read_card(input, title);
  start_value_list();
  for (int& id : ids) {
    id = next_list_int(input);
    if (id < 1) card_error(input, "a material ID must be at least 1");
  }
  return ids;
}

std::unique_ptr<DYNAMIC_MOTION> read_dynamic_motion(VX_TextFile* input, bool motion,
                                                    bool& mechanicalSystemInput) {
  // Only ever switched on here, so an entry read without motion leaves the value set by an earlier
  // one.
  if (motion) mechanicalSystemInput = true;
  auto dynamic = std::make_unique<DYNAMIC_MOTION>();
  dynamic->system = std::make_unique<MECHANICAL_SYSTEM>();
  MECHANICAL_SYSTEM& system = *dynamic->system;

  scan_card(
      "*  INITIAL_POSITION  * INITIAL_VELOCITY  * POSITION_ERROR * PSIM_IN * "
      "PSIM_FORCE_OUT * PSIM_POS_OUT * PSIM_V_OUT * PSIM_CONST_F_IN *\n",
      "%lf %lf %lf %d %d %d %d %d", input);
  double r[3] = {0, 0, 0};
  int p[5] = {0, 0, 0, 0, 0};
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %d %d %d %d %d", &r[0], &r[1], &r[2], &p[0], &p[1],
              &p[2], &p[3], &p[4]);
  if (r[2] < 0 || p[0] < 0 || p[1] < 0 || p[2] < 0 || p[3] < 0 || p[4] < 0)
    card_error(input, "the third value and the five integers must be 0 or more");
  dynamic->INITIAL_POSITION = r[0];
  dynamic->INITIAL_VELOCITY = r[1];
  dynamic->POSITION_ERROR = r[2];
  dynamic->PSIM_IN = p[0];
  dynamic->PSIM_FORCE_OUT = p[1];
  dynamic->PSIM_POS_OUT = p[2];
  dynamic->PSIM_V_OUT = p[3];
  dynamic->PSIM_CONST_F_IN = p[4];
  // The counters are added to, not set, so they sum over all entries read. An entry with PSIM_IN
  // 3, PSIM_FORCE_OUT 1 and PSIM_V_OUT 2, the rest 0, adds one function and two outputs.
  if (dynamic->PSIM_IN != 0) ++psim_function_count;
  for (int out : {dynamic->PSIM_FORCE_OUT, dynamic->PSIM_POS_OUT, dynamic->PSIM_V_OUT}) {
    if (out != 0) ++psim_output_count;
  }
  if (dynamic->PSIM_CONST_F_IN != 0) ++psim_function_count;

  scan_card("*  LOWER_LIMIT  * UPPER_LIMIT * LOWER_REFLECTION * UPPER_REFRECTION *\n",
            "%lf %lf %lf %lf ", input);
  double l[4] = {0, 0, 0, 0};
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf ", &l[0], &l[1], &l[2], &l[3]);
  const double x0 = dynamic->INITIAL_POSITION;
  // The markers -999 and 999 are compared exactly, which works because both are whole numbers that
  // a double holds exactly. With limits -999 and 0.05 a start at 0.02 passes and one at 0.06 is
  // refused. When both limits are given, a start between them also proves that they are in order.
  if ((l[0] != -999.0 && x0 < l[0]) || (l[1] != 999.0 && l[1] < x0) || l[2] < 0 || l[2] > 1 ||
      l[3] < 0 || l[3] > 1) {
    card_error(input,
               "the initial position must lie within the limits (-999 and 999 for none) and the "
               "two factors from 0 to 1");
  }
  system.LOWER_LIMIT = l[0];
  system.UPPER_LIMIT = l[1];
  system.LOWER_REFLECTION = l[2];
  system.UPPER_REFRECTION = l[3];

  scan_card("*    MASS    * CONST_FORCE  * STATIC_FRICTION * TIME_CONST_FORCE *\n",
            "%lf %lf %lf %d", input);
  double m[3] = {0, 0, 0};
  int timeConstForce = 0;
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %d", &m[0], &m[1], &m[2], &timeConstForce);
  if (m[0] <= 0 || m[2] < 0 || timeConstForce < 0)
    card_error(
        input,
        "the mass must be more than 0, the third value and the time-constant flag 0 or more");
  system.MASS = m[0];
  system.CONST_FORCE = m[1];
  system.STATIC_FRICTION = m[2];
  system.TIME_CONST_FORCE = timeConstForce;

  scan_card("* NO_SPRINGS * NO_DAMPERS * MATH_EQ *\n", "%d %d %d", input);
  int c[3] = {0, 0, 0};
  std::sscanf(CARD_INPUT.line, "%d %d %d", &c[0], &c[1], &c[2]);
  // Each spring or damper needs at least one card, so the bytes left bound both counts. The check
  // has to come before the two resize calls, or a mistyped count would be allocated.
  const long long cards = remaining_card_bytes(input);
  if (c[0] < 0 || c[1] < 0 || (c[2] != 0 && c[2] != 1) || c[0] > cards || c[1] > cards) {
    card_error(input,
               "the two counts must be 0 or more and no more than the rest of the input holds, the "
               "flag 0 or 1");
  }
  system.NO_SPRINGS = c[0];
  system.NO_DAMPERS = c[1];
  system.MATH_EQ = c[2];
  system.springs.resize(static_cast<size_t>(c[0]));
  system.dampers.resize(static_cast<size_t>(c[1]));

  // The type decides which member is filled: type 0 leaves the force table null, type 1 leaves the
  // constant and the equilibrium position at 0.
  for (VX_Spring& spring : system.springs) {
    read_range_card(input, "* SPRING_TYPE  * LOWER_RANGE * UPPER_RANGE * \n", &spring.SPRING_TYPE,
                    &spring.LOWER_RANGE, &spring.UPPER_RANGE);
    if (spring.SPRING_TYPE == 0) {
      scan_card("* SPRING_CONST *  EQUIL_POSITION * \n", "%lf %lf ", input);
      std::sscanf(CARD_INPUT.line, "%lf %lf ", &spring.SPRING_CONST, &spring.EQUIL_POSITION);
    } else {
      spring.force = read_points_table(input, "* POSITION * FOECE *\n");
    }
  }
  for (VX_Damper& damper : system.dampers) {
    read_range_card(input, "* DAMPER_TYPE * LOWER_RANGE * UPPER_RANGE * \n", &damper.DAMPER_TYPE,
                    &damper.LOWER_RANGE, &damper.UPPER_RANGE);
    if (damper.DAMPER_TYPE == 0) {
      scan_card("* FRICTION * DAMPER_CONST *  SQUARE *  CUBE *\n", "%lf %lf %lf %lf", input);
      // Degree 3 gives four coefficients, so k[0] to k[3] stay in range. The card "2 5 0 0" makes
      // the polynomial 2 + 5 v; for type 1 the polynomial stays null.
      damper.polynomial = std::make_unique<POLYNOMINAL>(3);
      double* k = damper.polynomial->c.data();
      std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &k[0], &k[1], &k[2], &k[3]);
    } else {
      damper.position = read_points_table(input, "* POSITION * CONST *\n");
    }
  }

  if (system.MATH_EQ == 1) {
    if (check_stream) {
      std::fputs("* FUNCTION F(x, v)  * x(m), v(m/s), F(N) or x(deg), v(deg/sec), F(N/m) *\n",
                 check_stream);
    }
    system.F = read_definition_card(input, "* FUNCTION F(x, v) *", "x", "v");
  }

  scan_card("* FORCE_TYPE   *  REGEON_FACTOR  *  NO_MAT_IDS * \n", "%d %lf %d", input);
  int forceType = 0;
  int materials = 0;
  double factor = 0.0;
  std::sscanf(CARD_INPUT.line, "%d %lf %d", &forceType, &factor, &materials);
  // The material count matters for type 0 only; type 1 ignores it and leaves forceRegion empty.
  // The upper bound keeps read_material_ids from sizing its vector by a count the input cannot
  // hold.
  if ((forceType != 0 && forceType != 1) || factor < 0 ||
      (forceType == 0 && (materials < 1 || materials > remaining_card_bytes(input) + 1))) {
    card_error(input,
               "the force type must be 0 or 1 and the factor 0 or more; type 0 needs a material "
               "count of at least 1 that the rest of the input can hold");
  }
  dynamic->REGEON_FACTOR = factor;
  if (forceType == 1) {
    dynamic->forceType1 = 1;
  } else {
    const std::vector<int> ids = read_material_ids(input, "* MAT_IDS *\n", materials);
    const std::string asker = "MAT_IDS of the force region, " + card_place(input);
    for (int id : ids) dynamic->forceRegion.push_back(get_mat_property(id, asker));
  }
  // The pointer outlives the return, since moving the unique_ptr leaves the object where it is. A
  // later entry of this kind takes its place.
  last_dynamic_motion = dynamic.get();
  return dynamic;
}

namespace {

// Up to `declared` rows "time value" of the open "motion" file, one a line after its count
// line. A row whose numbers are not whole numbers (a cut exponent, "1e") stops the job
// naming its line; rows after the count, and a file that ends before it, are warned of,
// since the table then holds other points than the file.
void read_motion_rows(FILE* stream, int declared, std::vector<double>* times,
                      std::vector<double>* values) {
  const std::string name = ffile_motion->Name();
  char line[101];
  int number = 1;
  while (static_cast<int>(times->size()) < declared && std::fgets(line, sizeof line, stream)) {
    ++number;
    // Blank lines count towards the line number in messages but not towards the declared rows.
    if (line[std::strspn(line, " \t\r\n")] == '\0') continue;
    double t = 0.0;
    double v = 0.0;
    // A line without two leading numbers ends the table quietly here; the short count then
    // triggers the warning below. With 5 declared and text in the third row, 2 points are kept.
    if (std::sscanf(line, "%lf %lf", &t, &v) != 2) break;
    // sscanf stops at the first character that does not fit, so it would take "2.5x" as 2.5; the
    // text of the fields is therefore checked again.
    if (first_bad_card_field("%lf %lf", line) != 0) {
      line[std::strcspn(line, "\r\n")] = '\0';
      stop_runf(1, StopLog::errors_and_check,
                "Error in line %d of file %s: a time or value of the row is no number as "
                "written (%s).\n Job stops.\n",
                number, name.c_str(), line);
    }
    times->push_back(t);
    values->push_back(v);
  }
  char message[400];
  if (static_cast<int>(times->size()) < declared) {
    std::snprintf(message, sizeof message,
                  "**** Warning: file %s holds %zu time points where its first line declares "
                  "%d: the table takes the %zu it holds. ****\n",
                  name.c_str(), times->size(), declared, times->size());
    warn_everywhere(message);
    return;
  }
  // One warning is enough, so the first surplus line that starts with a number ends the search.
  // Lines starting with other text are passed over.
  while (std::fgets(line, sizeof line, stream)) {
    ++number;
    double t = 0.0;
    if (std::sscanf(line, "%lf", &t) != 1) continue;
    std::snprintf(message, sizeof message,
                  "**** Warning: line %d of file %s is not read: the file holds more time points "
                  "than the %d its first line declares. ****\n",
                  number, name.c_str(), declared);
    warn_everywhere(message);
    return;
  }
}

}  // namespace

void load_motion_time_tables() {
  for (int i = 0; i < time_evolutions.Count(); ++i) {
    TIME_EVOLUTION& entry = *time_evolutions[i];
    // An entry without a function fails the cast like one of another kind and is skipped.
    if (!dynamic_cast<DYNAMIC_MOTION*>(entry.function.get())) continue;
    // Has to be compared before the reset below, after which the borrowed pointer would dangle.
    if (last_dynamic_motion == entry.function.get()) last_dynamic_motion = nullptr;
    entry.function.reset();
    // Opened afresh for each entry, so several such entries all read the same rows from the top.
    FILE* stream = ffile_motion->Open("r");
    char line[101];
    int declared = 0;
    if (!std::fgets(line, sizeof line, stream) || std::sscanf(line, "%d", &declared) != 1) {
      // An unreadable count becomes 0, which reads no row and ends in the stop for an empty table
      // below.
      declared = 0;
    }
    std::vector<double> times;
    std::vector<double> values;
    read_motion_rows(stream, declared, &times, &values);
    ffile_motion->Close();
    if (times.empty()) {
      stop_runf(1, StopLog::errors_and_check,
                "**** File %s holds no time point for Time Evolution ID %d. Job stops. ****\n",
                ffile_motion->Name().c_str(), entry.TIME_ID);
    }
    // The size is the number of rows found, not the declared count; times and values are filled in
    // pairs and so have equal length.
    entry.function = std::make_unique<TIME_TABLE>(static_cast<int>(times.size()), times.data(),
                                                  values.data(), 0.0);
  }
}
