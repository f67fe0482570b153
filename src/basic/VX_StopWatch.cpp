#include "basic/VX_StopWatch.h"

#include <ctime>

#include "basic/VX_Cp932.h"

double phase_times[5][2] = {};

namespace {
double previous_lap = 0.0;
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void phase_lap(double& utime, double& stime) {
  const double t = cpu_seconds();
  utime = t - previous_lap;
  stime = 0.0;
  previous_lap = t;
}

VX_StopWatches* stop_watches = nullptr;

StopWatch::StopWatch(const char* name) : created(cpu_seconds()), name(name ? name : "undefined") {}

void StopWatch::Start() { start = cpu_seconds(); }

double StopWatch::Stop() {
  total += cpu_seconds() - start;
  ++count;
  return total;
}

void StopWatch::Print(FILE* stream, const char* printedName, int index) const {
  const char* shown = printedName ? printedName : name;
  if (index < 0) {
    std::fprintf(stream, "**********  %s:%d:       %15.5e       (sec)\n", shown, count, total);
  } else {
    std::fprintf(stream, "**********  %d  %s : %d :       %15.5e       (sec)\n", index, shown,
                 count, total);
  }
}

namespace {

// A standard watch: its role (print position), its name and the width to which the
// name is padded with blanks (0: stored as it is).
struct StandardWatch {
  int role;
  const char* name;
  int width;
};

constexpr int padded = 25;

constexpr StandardWatch standard_watches[VX_StopWatches::standard_count] = {
    {20, cp932::matrix_vector_products_total, padded},
    {18, cp932::matrix_vector_products, padded},
    {19, cp932::matrix_vector_mpi_transfer_time, padded},
    {25, cp932::substitution_total, padded},
    {21, cp932::substitution, padded},
    {22, "---", padded},
    {23, "---", padded},
    {24, "---", padded},
    {15, cp932::scaling, padded},
    {17, cp932::preconditioning, padded},
    {26, cp932::cg_method, padded},
    {28, "Total_Solver", padded},
    {12, "*Matrix_Profile", padded},
    {13, "*Matrix_Assembly", padded},
    {11, cp932::potential_setting_whole, padded},
    {10, cp932::potential_setting, padded},
    {14, cp932::make_system_matrices_total, padded},
    {0, "Mesh_Generation", padded},
    {1, "*Mesh_Genarate_1", padded},
    {2, " *Mesh_Genarate_2", padded + 1},
    {3, "*Mesh_Define_1", padded},
    {4, "*Faces_1", padded},
    {5, "*Faces_2", padded},
    {6, "*Mesh_Define_2", padded},
    {9, "Total_Preprocessing", padded},
    {29, "Total_Step_Initial", padded},
    {30, "Total_Step", padded},
    {31, "Total_Step_Final", padded},
    {7, "R/W_Mesh_Data", padded},
    {8, "Output_Geom", padded},
    {27, "*Nonlin._Mat._Assembly", padded},
    {16, "*Decomposition_1", padded},
    {32, cp932::cg_matrix_vector_products, 0},
    {33, cp932::cg_loop_inner_products, 0},
    {34, "VX_CG_Solver<T>_AXPY", 0},
    {35, "VX_CG_Solver<T>_Convergence", 0},
    {36, cp932::cg_substitution, 0},
    {37, "---", padded},
    {38, "SetMatrix", padded},
    {39, "Element_Matrix", padded},
    {40, "Element_Matrix_others", padded},
    {41, "Jacobian_Cal.", padded},
    {42, "Jacobian_Cal._others", padded},
    {43, "BH_cal", padded},
    {44, "AXPY", padded},
    {45, cp932::axpy_mpi_transfer, padded},
    {46, cp932::inner_product, padded},
    {47, cp932::inner_product_mpi_transfer, padded},
    {48, cp932::substitution_mpi_transfer, padded},
    {49, cp932::substitution_etc, padded},
    {50, "Put,Add", padded},
    {51, "Sendrecv", padded},
    {52, cp932::cg_axpy_narrow, 0},
    {53, "TimeStep:Write", padded},
    {54, "SetMatrixProfile(connections) ", 0},
    {55, "prof->SetIndex(&connections) ", 0},
    {56, "TimeStep:SetMatrix ", 0},
    {57, "TimeStep:SetRHS_Vector ", 0},
    {58, "VX_Mesh::GetEdges()", 0},
    {59, "VX_MeshRefiner(mesh).Refine()", 0},
    {60, "VX_A_SourceMeshSetPotentials::AssembleLoadVector", 0},
};

// The padded names live for the whole process: the watches keep pointers to them.
char padded_names[VX_StopWatches::standard_count][padded + 2];

const char* standard_name(int position) {
  const StandardWatch& watch = standard_watches[position];
  if (watch.width == 0) return watch.name;
  char* text = padded_names[position];
  std::snprintf(text, sizeof padded_names[position], "%-*s", watch.width, watch.name);
  return text;
}

}  // namespace

VX_StopWatches::VX_StopWatches() {
  for (int& position : stop_watch_roles) position = -1;
}

void VX_StopWatches::RegisterStandardWatches() {
  for (int position = 0; position < standard_count; ++position) {
    Append(StopWatch(standard_name(position)));
    stop_watch_roles[standard_watches[position].role] = Count() - 1;
  }
}

void VX_StopWatches::PrintTimePerformances(FILE* stream) const {
  std::fputs("\n********** Time performances *************\n", stream);
  for (int role = 0; role < Count() && role < role_count; ++role) {
    const int position = stop_watch_roles[role];
    if (position >= 0 && position < Count()) (*this)[position].Print(stream, nullptr, role);
  }
}

StopWatch* stop_watch_at(int position) {
  if (!stop_watches || position < 0 || position >= stop_watches->Count()) return nullptr;
  return &(*stop_watches)[position];
}
