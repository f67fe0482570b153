/*
 * Writes the inputs of slab and tube models with known diffusion behaviour and records what each
 * time step of their runs yields. TransientCards::Cards makes the common head, and the Input
 * methods of SlabModel and TubeModel put their own planes into a copy of it and append geometry,
 * materials and sources. TransientCapture and SupplyCapture hook into EndStep to store fields or
 * circuit values. Stored fields travel through text files, and slab_step_field gives the analytic
 * curve to compare with.
 */
#include "TransientModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SupplyUnknown.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_Equation.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"

namespace vxtest {

namespace {

constexpr double mu0 = 1.2566370614359173e-6;
constexpr double pi = 3.14159265358979323846;

}  // namespace

// The first five numbers of the analysis card hold one flag: first place for static, third for AC,
// fourth for transient. The sixth switches nonlinear on and follows from a non-empty curve.
std::string TransientCards::Cards() const {
  const bool nonlinear = !curve.empty();
  std::ostringstream in;
  in.precision(17);
  in << "* A transient run\n"
        "r9.0 0\n1 1\n1 "
     << (postProcessing ? 1 : 0) << " 0\n"
     << (run == Run::statics ? "1 0 0 0 0 "
         : run == Run::ac    ? "0 0 1 0 0 "
                             : "0 0 0 1 0 ")
     << (nonlinear ? 1 : 0) << " 0 0\n"
     << potential << " 0 0 0 0\n0 0 0 " << scaling << " 0 0\n1 1 0 0 0 0 1\n"
     << iccgConvergence << " 1.2 1.5 100000 2 " << theta << " " << thetaNetwork << " 0\n";
  if (nonlinear) {
    in << "1.0e-10 1.0 20 " << initOption << " 1.0e-3 0 0 0\n";
  } else {
    in << "1.0e-3 1.0 20 " << initOption << " 0 0 0 0\n";
  }
  in << "2 3 " << matPoints << "\n0 0 0 0\n";
  if (run == Run::ac) {
    in << frequency << " 0 0 0\n0 0 30\n";
  } else {
    in << steps << " 0.0 " << dt << " " << (steps2 > 0 ? 2 : 1) << " 0 0 0 0\n";
    // The row count written above must agree with this optional row. Steps 10 and steps2 5 give
    // two rows and the output range 1 to 15; with steps2 0, dt2 is unused.
    if (steps2 > 0) in << steps2 << " " << dt2 << "\n";
    in << "1 " << steps + steps2 << " 1 3 0 1\n";
  }
  in << meshFile << " 0 " << domains << " 0 " << (metis ? 1 : 0) << " 0 0 0 0\n"
     << "2 1 1 0 0 0 0 0 0\n1 0 1 0 0 0 0 0 0 0 0 0\n0 0 " << printV << " 0 0 0\n0 0 0 0\n0 0 "
     << (energy ? 1 : 0)
     << " 0\n"
        "0 0.0 0\nCOORDINATE 0\n"
        "1\n1.0e-6\n"
     << bn0Planes.size() << "\n";
  for (const std::string& plane : bn0Planes) in << plane << "\n";
  in << "0\n0\n0 0 0 0 0.0 0 0\n";
  return in.str();
}

// The time function of every source: 1 from t = 0 on.
const char* const switched_on = "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";

// The defaults give about 5.1e-5 s, so the default ten steps of 1e-6 s cover a fifth of it.
double SlabModel::Tau() const { return 4.0 * a * a * mu0 * mu * sigma / (pi * pi); }

std::string SlabModel::Input() const {
  // Copies just the card part, so this const method can set the planes; any bn0Planes set by the
  // caller are replaced.
  TransientCards cards = *this;
  std::ostringstream z;
  z.precision(17);
  z << "0 0 1 " << Z;
  cards.bn0Planes = {z.str()};
  // Empties the text but keeps the precision of 17 digits.
  z.str("");
  z << "0 0 1 " << -Z;
  cards.bn0Planes.push_back(z.str());
  if (magnetLayers) {
    for (double x : {a + layer, -(a + layer)}) {
      z.str("");
      z << "1 0 0 " << x;
      cards.bn0Planes.push_back(z.str());
    }
  }
  std::ostringstream in;
  in.precision(17);
  in << cards.Cards();
  const int parts = blocks[0] * blocks[1] * blocks[2];
  in << "0 0 0 0 " << blocks[0] << " " << blocks[1] << " " << blocks[2] << " "
     << (parts > 1 ? 1 : 0) << "\n";
  // Without layers the outer intervals shrink to zero width and get 0 cells: -0.01 -0.01 0.01 0.01
  // with cells 0 20 0. With layers the defaults give -0.02 -0.01 0.01 0.02 and 2 20 2.
  const double outer = magnetLayers ? a + layer : a;
  in << -outer << " " << -a << " " << a << " " << outer << "\n"
     << -Y << " " << -Y << " " << Y << " " << Y << "\n"
     << -Z << " " << -Z << " " << Z << " " << Z << "\n";
  const int side = magnetLayers ? nLayer : 0;
  in << side << " " << nx << " " << side << "\n0 " << ny << " 0\n0 " << nz << " 0\n";
  in << "2 0 0\n1 0 " << (curve.empty() ? 0 : 1) << " " << sigma << " " << mu << " 1.0 0 0\n"
     << "2 0 0 " << layerSigma << " 1.0 1.0 0 0\n"
     << "SOURCE\n";
  // The magnet is material 2 when there are layers, else the slab itself.
  if (sourceCards.empty()) {
    in << "MAGNET 1 1 1 0\n" << (magnetLayers ? 2 : 1) << " 0 0 " << b0 << " 0\n";
  } else {
    in << sourceCards;
  }
  in << "END\n" << (timeFunctions.empty() ? switched_on : timeFunctions.c_str()) << curve;
  return in.str();
}

SlabModel coil_in_circuit_model() {
  SlabModel model;
  // Taken for the geometry and the outer Bn = 0 planes; the sourceCards below replace the MAGNET
  // card, so the layers carry no magnetisation.
  model.magnetLayers = true;
  model.sigma = 0.0;
  model.nx = 4;
  model.steps = 1;
  model.sourceCards =
      "ELMCUR 1 1 0 0\n1 1 2 1.0 1.0e6\nCIRCUIT\n1 1 0 2 1 0\n1\n0.5\n1\n1 1 1 0.0\nEND\n";
  return model;
}

// The thin-wall formula, which needs d much smaller than R; the defaults give about 1.26e-5 s.
double TubeModel::Tau() const { return mu0 * sigma * d * R / 2.0; }

std::string TubeModel::Input() const {
  TransientCards cards = *this;
  // The mesh is then read from "pre_geom", so the text of Mesh() has to be put there before the
  // run.
  cards.meshFile = 2;
  cards.bn0Planes = {"1 0 0 0", "0 1 0 0"};
  std::ostringstream in;
  in.precision(17);
  in << cards.Cards() << "2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 " << sigma
     << " 1.0 1.0 0 0\nSOURCE\nMAGNET 1 1 2 0\n1 0 0 0 " << b0 << "\n2 0 0 0 " << b0 << "\nEND\n"
     << switched_on;
  return in.str();
}

std::string TubeModel::Mesh() const {
  // Rings of nodes at these radii on each of the two planes z = 0 and z = h; node 1 and
  // 2 on the axis.
  const double radii[] = {0.5 * R, R - 0.5 * d, R + 0.5 * d, 1.5 * R, 2.0 * R};
  const int rings = 5;
  const int perRing = sectors + 1;
  const int perPlane = 1 + rings * perRing;
  // Node numbers start at 1; ring -1 means the axis node, and k is then ignored. With 12 sectors a
  // plane has 1 + 5 * 13 = 66 nodes, so the axis nodes are 1 and 67.
  auto node = [&](int plane, int ring, int k) {
    return plane * perPlane + (ring < 0 ? 1 : 2 + ring * perRing + k);
  };
  std::ostringstream mesh;
  mesh.precision(17);
  mesh << "GRID\n";
  for (int plane = 0; plane < 2; ++plane) {
    mesh << node(plane, -1, 0) << " 0 0 " << plane * h << "\n";
    for (int ring = 0; ring < rings; ++ring) {
      for (int k = 0; k < perRing; ++k) {
        const double phi = 0.5 * pi * k / sectors;
        mesh << node(plane, ring, k) << " " << radii[ring] * std::cos(phi) << " "
             << radii[ring] * std::sin(phi) << " " << plane * h << "\n";
      }
    }
  }
  mesh << "      -1\nCONC\n";
  int id = 0;
  for (int k = 0; k < sectors; ++k) {
    mesh << ++id << " 306 1 " << node(0, -1, 0) << " " << node(0, 0, k) << " " << node(0, 0, k + 1)
         << " " << node(1, -1, 0) << " " << node(1, 0, k) << " " << node(1, 0, k + 1) << "\n";
  }
  for (int ring = 0; ring + 1 < rings; ++ring) {
    // Ring 1 lies between R - d/2 and R + d/2, which is the wall; the prisms and the other three
    // rings are material 1.
    const int material = ring == 1 ? 2 : 1;
    for (int k = 0; k < sectors; ++k) {
      mesh << ++id << " 308 " << material;
      // Each plane's four nodes go round in the same sense, the lower plane first.
      for (int plane = 0; plane < 2; ++plane) {
        mesh << " " << node(plane, ring, k) << " " << node(plane, ring + 1, k) << " "
             << node(plane, ring + 1, k + 1) << " " << node(plane, ring, k + 1);
      }
      mesh << "\n";
    }
  }
  mesh << "      -1\n";
  return mesh.str();
}

// One minus the decaying odd modes. At x = +-a each cosine vanishes and the field is 1; at x = 0
// and t = tau the first mode gives 0.4684 and the result is about 0.532.
double slab_step_field(double x, double t, double a, double tau) {
  double sum = 0.0;
  for (int n = 0; n < 2000; ++n) {
    const double k = 2.0 * n + 1.0;
    const double decay = std::exp(-k * k * t / tau);
    const double term = 4.0 * (n % 2 ? -1.0 : 1.0) / (k * pi) * std::cos(k * pi * x / (2.0 * a));
    sum += term * decay;
    // At t = tau this stops after n = 3, since exp(-49) is below the bound; at t = 0 nothing
    // decays and all 2000 terms are summed.
    if (decay < 1e-17) break;
  }
  return 1.0 - sum;
}

void TransientCapture::EndStep() {
  VX_QuasiStaticMagneticTransientAnalysis::EndStep();
  auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
  ASSERT_TRUE(x && x->Accumulated());
  StepFields stored{timeSteps->step, timeSteps->time, {}};
  VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
  if (own) stored.fields = element_fields(*own, *x->GetDomainVector(process_rank));
  // A process without a domain stores the step too, with empty fields, so steps has the same
  // length everywhere.
  steps.push_back(std::move(stored));
}

void SupplyCapture::EndStep() {
  VX_QuasiStaticMagneticTransientAnalysis::EndStep();
  auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
  ASSERT_TRUE(x && fieldSources && fieldSources->circuit);
  const VX_Circuit& circuit = *fieldSources->circuit;
  // A row is the time, then current and flux for each supply in turn, so two supplies make five
  // numbers.
  std::vector<double> row = {timeSteps->time};
  for (size_t j = 0; j < circuit.supplies.size(); ++j) {
    // global_sum involves all processes, so those without the unknown or a domain join in with 0.
    // The current is nonzero on at most one process, and the sum hands it to the others.
    row.push_back(global_sum(supply_unknown(circuit, *x, static_cast<int>(j))));
    const double own = x->Own() ? circuit.SupplyFlux(static_cast<int>(j), *x) : 0.0;
    row.push_back(global_sum(own));
  }
  rows.push_back(std::move(row));
}

void write_step_fields(const std::string& path, const std::vector<StepFields>& steps) {
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (const StepFields& s : steps) {
    // The field count lets read_step_fields find the end of a step, even one with no fields.
    std::fprintf(file, "step %d %.17g %zu\n", s.step, s.time, s.fields.size());
    for (const ElementField& f : s.fields) {
      std::fprintf(file, "%.17g %.17g %.17g %.17g %.17g %.17g\n", f.center.x, f.center.y,
                   f.center.z, f.B[0], f.B[1], f.B[2]);
    }
  }
  std::fclose(file);
}

std::vector<StepFields> read_step_fields(const std::string& path) {
  std::vector<StepFields> steps;
  std::ifstream in(path);
  std::string word;
  StepFields s;
  size_t count = 0;
  while (in >> word >> s.step >> s.time >> count) {
    // Sizes the step by its stored count and clears what the previous step left in s.
    s.fields.assign(count, ElementField{});
    for (ElementField& f : s.fields) {
      in >> f.center.x >> f.center.y >> f.center.z >> f.B[0] >> f.B[1] >> f.B[2];
    }
    steps.push_back(s);
  }
  return steps;
}

}  // namespace vxtest
