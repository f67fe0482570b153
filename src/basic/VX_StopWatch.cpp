/*
 * Accumulates the time spent in named activities of a run and prints the totals as a list. A watch
 * stores its start time, and each stop adds the difference to its total; the short pair does the
 * same with the monotonic clock instead of the process CPU clock. A constant table gives each
 * standard watch its index in the list and a separate role, and RegisterStandardWatches turns it
 * into watches plus a role-to-index map that PrintTimePerformances follows. Code being timed
 * reaches a watch through the global stop_watches, which may be null.
 */
#include "basic/VX_StopWatch.h"

#include <ctime>

#include "basic/VX_Cp932.h"

double phase_times[5][2] = {};

namespace {
// CPU time at the latest phase_lap, shared by all callers. Starting at 0, it makes the first lap
// cover the CPU time used since the process began.
double previous_lap = 0.0;
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The origin of this clock is arbitrary, so only differences between two of its readings mean
// anything.
double short_interval_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Each call closes one lap and opens the next: readings of 3.0 and then 7.5 make the second utime
// 4.5.
void phase_lap(double& utime, double& stime) {
  const double t = cpu_seconds();
  utime = t - previous_lap;
  stime = 0.0;
  previous_lap = t;
}

VX_StopWatches* stop_watches = nullptr;

StopWatch::StopWatch(const char* name) : created(cpu_seconds()), name(name ? name : "undefined") {}

void StopWatch::Start() { start = cpu_seconds(); }

// start is left as it is, so a second Stop without a new Start adds the time from the same
// beginning again and counts another interval.
double StopWatch::Stop() {
  total += cpu_seconds() - start;
  ++count;
  return total;
}

// Uses the same start field as Start, so the interval must be closed by StopShort; Stop would
// subtract a monotonic reading from a CPU time.
void StopWatch::StartShort() { start = short_interval_seconds(); }

double StopWatch::StopShort() {
  total += short_interval_seconds() - start;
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

// A standard watch: its registration position, its role (print position), its name and
// the width to which the name is padded with blanks (0: stored as it is).
struct StandardWatch {
  StopWatchPosition position;
  int role;
  const char* name;
  int width;
};

constexpr int padded = 25;

// Rows stand in position order, while role alone decides the print order: watch_mesh_generation
// has position 17 but role 0 and is printed first. Roles must be distinct and below role_count,
// since a repeated role would overwrite the earlier entry in stop_watch_roles; positions_in_order
// does not test this.
constexpr StandardWatch standard_watches[VX_StopWatches::standard_count] = {
    {watch_matrix_vector_products_total, 20, cp932::matrix_vector_products_total, padded},
    {watch_matrix_vector_products, 18, cp932::matrix_vector_products, padded},
    {watch_matrix_vector_mpi_transfer, 19, cp932::matrix_vector_mpi_transfer_time, padded},
    {watch_substitution_total, 25, cp932::substitution_total, padded},
    {watch_substitution, 21, cp932::substitution, padded},
    {watch_unused_5, 22, "---", padded},
    {watch_unused_6, 23, "---", padded},
    {watch_unused_7, 24, "---", padded},
    {watch_scaling, 15, cp932::scaling, padded},
    {watch_preconditioning, 17, cp932::preconditioning, padded},
    {watch_cg_method, 26, cp932::cg_method, padded},
    {watch_total_solver, 28, "Total_Solver", padded},
    {watch_matrix_profile, 12, "*Matrix_Profile", padded},
    {watch_matrix_assembly, 13, "*Matrix_Assembly", padded},
    {watch_potential_setting_whole, 11, cp932::potential_setting_whole, padded},
    {watch_potential_setting, 10, cp932::potential_setting, padded},
    {watch_make_system_matrices, 14, cp932::make_system_matrices_total, padded},
    {watch_mesh_generation, 0, "Mesh_Generation", padded},
    {watch_mesh_generate_1, 1, "*Mesh_Genarate_1", padded},
    {watch_mesh_generate_2, 2, " *Mesh_Genarate_2", padded + 1},
    {watch_mesh_define_1, 3, "*Mesh_Define_1", padded},
    {watch_faces_1, 4, "*Faces_1", padded},
    {watch_faces_2, 5, "*Faces_2", padded},
    {watch_mesh_define_2, 6, "*Mesh_Define_2", padded},
    {watch_total_preprocessing, 9, "Total_Preprocessing", padded},
    {watch_total_step_initial, 29, "Total_Step_Initial", padded},
    {watch_total_step, 30, "Total_Step", padded},
    {watch_total_step_final, 31, "Total_Step_Final", padded},
    {watch_rw_mesh_data, 7, "R/W_Mesh_Data", padded},
    {watch_output_geom, 8, "Output_Geom", padded},
    {watch_nonlinear_matrix_assembly, 27, "*Nonlin._Mat._Assembly", padded},
    {watch_decomposition_1, 16, "*Decomposition_1", padded},
    {watch_cg_product, 32, cp932::cg_matrix_vector_products, 0},
    {watch_cg_inner_product, 33, cp932::cg_loop_inner_products, 0},
    {watch_cg_axpy, 34, "VX_CG_Solver<T>_AXPY", 0},
    {watch_cg_convergence, 35, "VX_CG_Solver<T>_Convergence", 0},
    {watch_cg_substitution, 36, cp932::cg_substitution, 0},
    {watch_cg_direction, 37, "---", padded},
    {watch_set_matrix, 38, "SetMatrix", padded},
    {watch_element_matrix, 39, "Element_Matrix", padded},
    {watch_element_matrix_others, 40, "Element_Matrix_others", padded},
    {watch_jacobian, 41, "Jacobian_Cal.", padded},
    {watch_jacobian_others, 42, "Jacobian_Cal._others", padded},
    {watch_bh_curve, 43, "BH_cal", padded},
    {watch_axpy, 44, "AXPY", padded},
    {watch_axpy_mpi_transfer, 45, cp932::axpy_mpi_transfer, padded},
    {watch_inner_product, 46, cp932::inner_product, padded},
    {watch_inner_product_mpi_transfer, 47, cp932::inner_product_mpi_transfer, padded},
    {watch_substitution_mpi_transfer, 48, cp932::substitution_mpi_transfer, padded},
    {watch_substitution_etc, 49, cp932::substitution_etc, padded},
    {watch_put_add, 50, "Put,Add", padded},
    {watch_sendrecv, 51, "Sendrecv", padded},
    {watch_cg_axpy_narrow, 52, cp932::cg_axpy_narrow, 0},
    {watch_time_step_write, 53, "TimeStep:Write", padded},
    {watch_set_matrix_profile, 54, "SetMatrixProfile(connections) ", 0},
    {watch_profile_set_index, 55, "prof->SetIndex(&connections) ", 0},
    {watch_time_step_set_matrix, 56, "TimeStep:SetMatrix ", 0},
    {watch_time_step_set_rhs, 57, "TimeStep:SetRHS_Vector ", 0},
    {watch_mesh_edges, 58, "VX_Mesh::GetEdges()", 0},
    {watch_mesh_refine, 59, "VX_MeshRefiner(mesh).Refine()", 0},
    {watch_source_load_vector, 60, "VX_A_SourceMeshSetPotentials::AssembleLoadVector", 0},
};

// A row left out would leave a zero-filled last element with position 0, so this also catches a
// table that is too short.
constexpr bool positions_in_order() {
  for (int p = 0; p < VX_StopWatches::standard_count; ++p) {
    if (standard_watches[p].position != p) return false;
  }
  return true;
}
static_assert(positions_in_order(), "the table lists the standard watches by position");

// The padded names live for the whole process: the watches keep pointers to them.
char padded_names[VX_StopWatches::standard_count][padded + 2];

// A padded name is written into the slot of its own position. The slot has 27 bytes, enough for
// the widest field, 26, and the terminating null; snprintf cuts anything longer.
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

// Needs an empty list: stop_watch_at uses the StopWatchPosition value as the index, and that
// matches only when the first watch appended lands at 0.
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
    // Roles still at -1 are skipped.
    if (position >= 0 && position < Count()) (*this)[position].Print(stream, nullptr, role);
  }
}

StopWatch* stop_watch_at(int position) {
  if (!stop_watches || position < 0 || position >= stop_watches->Count()) return nullptr;
  return &(*stop_watches)[position];
}
