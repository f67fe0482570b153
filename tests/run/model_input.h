#pragma once

#include <sstream>
#include <string>

// A complete input of a three-dimensional run on the mesh file "pre_geom", built from the
// few settings that whole-program tests vary; every other card keeps the value of a plain
// linear run (formulation POTENTIAL 0 with REGULARIZATION 1, ICCG_CONV 1e-10, MAT_POINTS 1,
// no geometry, boundary or plane cards).
namespace vxtest {

enum class Analysis { staticLinear, newton, ac, transient };

struct ModelInput {
  Analysis analysis = Analysis::staticLinear;
  int processes = 1;  // METIS cuts the mesh on several processes
  int calcInd = 1;
  // Transient: NO_STEPS steps of dt, printed from step firstPrinted every interval
  // steps; the time scheme.
  int steps = 1;
  double dt = 1e-3;
  int firstPrinted = 1, interval = 1;
  int timeDiff = 3;
  double theta = 0.0, thetaNetwork = 0.0;
  // AC: the frequency and the printed phases (degrees).
  double frequency = 50.0;
  int firstPhase = 0, lastPhase = 90, phaseInterval = 90;
  // Printed tables: COIL_FORCE (of the coil of SERIES_NO 1), FORCE_J_B, HEAT, the nodal
  // forces; the energies are always printed.
  bool coilForce = false, forceJB = false, heat = false, forceNodal = true;
  // The MAG_FLUX block ("* NO_LOOPS * READ_OPTION *" onwards) and the CUR_FLUX block
  // ("* NO_SURFACES *" onwards); empty: the table is off.
  std::string fluxLoops, currentSurfaces;
  // The material cards (one line each) and their count; the surface material cards.
  int materialCount = 0;
  std::string materials;
  int surfaceMaterialCount = 0;
  std::string surfaceMaterials;
  std::string sources;    // what the SOURCE block holds
  std::string functions;  // the time-function block
  std::string curves;     // the B-H curve block (empty: none)

  std::string text() const {
    const bool ac = analysis == Analysis::ac;
    const bool transient = analysis == Analysis::transient;
    std::ostringstream in;
    in.precision(12);
    in << "* model\nr9.0 0\n1 1\n1 1 0\n"
       << (ac ? "0 0 1 0 0 " : transient ? "0 0 0 1 0 " : "1 0 0 0 0 ")
       << (analysis == Analysis::newton ? 1 : 0) << " 0 0\n"
       << "0 0 0 0 0\n0 1 0 0 0 0\n1 1 0 0 " << calcInd << " 0 " << processes << "\n"
       << "1e-10 1.2 1.5 100000 2 " << theta << " " << thetaNetwork << " 0\n"
       << "1.0e-6 1.0 100 0 0 0 0 0\n2 3 1\n0 0 0 0\n";
    if (ac) {
      in << frequency << " 0 0 0\n" << firstPhase << " " << lastPhase << " " << phaseInterval
         << "\n";
    } else {
      in << steps << " 0.0 " << dt << " 1 0 0 0 0\n"
         << firstPrinted << " " << steps << " " << interval << " " << timeDiff << " 0 1\n";
    }
    in << "2 0 " << processes << " 0 " << (processes > 1 ? 1 : 0) << " 0 0 0 0\n"
       << "2 1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 " << (coilForce ? 1 : 0) << "\n"
       << "0 0 0 0 0 0\n0 " << (heat ? 1 : 0) << " " << (fluxLoops.empty() ? 0 : 1) << " "
       << (currentSurfaces.empty() ? 0 : 1) << "\n"
       << (forceJB ? 1 : 0) << " " << (forceNodal ? 1 : 0) << " 1 0\n"
       << fluxLoops << currentSurfaces;
    if (coilForce) in << "0 0 0 0\n0 0 1 0 0\n1\n";
    in << "0 0.0 0\nCOORDINATE 0\n0\n1.0e-7\n0\n0\n0\n0 0 0 0 0.0 0 0\n"
       << materialCount << " 0 " << surfaceMaterialCount << "\n"
       << materials << surfaceMaterials << "SOURCE\n"
       << sources << "END\n"
       << functions << curves;
    return in.str();
  }
};

}  // namespace vxtest
