#pragma once

#include <memory>
#include <vector>

#include "basic/VX_Function.h"
#include "io/xy_table.h"

class VX_Coordinate;
class VX_MagneticSolidProperty;
class VX_TextFile;
namespace VX_EquationParser {
class UD;
}

// A polynomial c[0] + c[1] v + ... + c[degree] v^degree, zero as made.
struct POLYNOMINAL {
  explicit POLYNOMINAL(int degree) : degree(degree), c(static_cast<size_t>(degree) + 1, 0.0) {}
  int degree;
  std::vector<double> c;
};

// A spring of a mechanical system: type 0 linear (SPRING_CONST, EQUIL_POSITION), type 1
// a table of force against position.
struct VX_Spring {
  int SPRING_TYPE = 0;
  double LOWER_RANGE = 0.0;
  double UPPER_RANGE = 0.0;
  double SPRING_CONST = 0.0;
  double EQUIL_POSITION = 0.0;
  VX_XyTablePtr force;
};

// A damper: type 0 the cubic FRICTION + DAMPER_CONST v + SQUARE v^2 + CUBE v^3, type 1
// a table of the damping constant against position.
struct VX_Damper {
  int DAMPER_TYPE = 0;
  double LOWER_RANGE = 0.0;
  double UPPER_RANGE = 0.0;
  std::unique_ptr<POLYNOMINAL> polynomial;
  VX_XyTablePtr position;
};

// The body of one degree of freedom that a DYNAMIC_MOTION describes. Its dynamics are
// not integrated by this system: the data are read and kept until the positions of the
// run file "motion" replace the function.
struct MECHANICAL_SYSTEM {
  MECHANICAL_SYSTEM();
  ~MECHANICAL_SYSTEM();
  double MASS = 0.0;  // kg; times pi/180 for a rotation (set by the motion reader)
  double CONST_FORCE = 0.0;
  double STATIC_FRICTION = 0.0;
  double LOWER_LIMIT = 0.0;  // -999: none
  double UPPER_LIMIT = 0.0;  // 999: none
  double LOWER_REFLECTION = 0.0;
  double UPPER_REFRECTION = 0.0;
  int NO_SPRINGS = 0;
  int NO_DAMPERS = 0;
  int MATH_EQ = 0;
  int TIME_CONST_FORCE = 0;
  std::vector<VX_Spring> springs;
  std::vector<VX_Damper> dampers;
  std::unique_ptr<VX_EquationParser::UD> F;  // F(x, v) when MATH_EQ is 1
};

// The time function of OPTION 3: a mechanical system whose positions the run takes
// from the "motion" file. It is never evaluated itself (the value operations keep the
// defaults of VX_Function).
class DYNAMIC_MOTION : public VX_TimeFunction {
 public:
  DYNAMIC_MOTION();
  ~DYNAMIC_MOTION() override;

  std::unique_ptr<MECHANICAL_SYSTEM> system;
  double INITIAL_POSITION = 0.0;  // m, or degrees
  double INITIAL_VELOCITY = 0.0;  // m/s, or degrees/s
  int forceType1 = 0;             // FORCE_TYPE 1
  // The materials on which the electromagnetic force is taken (FORCE_TYPE 0).
  std::vector<VX_MagneticSolidProperty*> forceRegion;
  double REGEON_FACTOR = 0.0;
  double POSITION_ERROR = 0.0;
  int direction = 0;                    // 1 x, 2 y, 3 z, 4 rotation (motion reader)
  const VX_Coordinate* axis = nullptr;  // for direction 4; not owned
  int PSIM_IN = 0, PSIM_POS_OUT = 0, PSIM_V_OUT = 0, PSIM_FORCE_OUT = 0, PSIM_CONST_F_IN = 0;
};

// The last mechanical-system function read (not owned).
extern DYNAMIC_MOTION* last_dynamic_motion;

// Writes the title to "check" and reads count material numbers (each >= 1, else a
// card error) as blank-separated words over as many lines as they take.
std::vector<int> read_material_ids(VX_TextFile* input, const char* title, int count);

// Reads the MECHANICAL_SYSTEM card family of a time-function entry with OPTION 3.
// In an analysis with motion (motion true) it sets mechanicalSystemInput (the run's
// switch that the positions come from the run file "motion").
std::unique_ptr<DYNAMIC_MOTION> read_dynamic_motion(VX_TextFile* input, bool motion,
                                                    bool& mechanicalSystemInput);

// Replaces the function of every DYNAMIC_MOTION entry of the time-function table by the
// table of the run file "motion" (first line the point count, then "time value" rows;
// a file with fewer rows gives a shorter table). The other entries keep their
// functions; a second call finds nothing left to replace. A missing file or one without
// a row stops the job.
void load_motion_time_tables();
