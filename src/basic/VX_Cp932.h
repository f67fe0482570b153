#pragma once

// Texts that the system writes in code page 932 (Shift_JIS), as exact byte strings.
// Each Japanese character is two bytes, written as two hex escapes; a literal is
// split where an escape is followed by a character that is a hex digit.

namespace cp932 {

// Matrix-vector products, total (18 bytes)
constexpr char matrix_vector_products_total[] = "\x8D\x73\x97\xF1\x83\x78\x83\x4E\x83\x67\x83\x8B\x90\xCF\x91\x53\x95\x94";
// Matrix-vector products (14 bytes)
constexpr char matrix_vector_products[] = "\x8D\x73\x97\xF1\x83\x78\x83\x4E\x83\x67\x83\x8B\x90\xCF";
// MPI transfer time of matrix-vector products (25 bytes)
constexpr char matrix_vector_mpi_transfer_time[] = "\x8D\x73\x97\xF1\x83\x78\x83\x4E\x83\x67\x83\x8B\x90\xCFMPI\x93\x5D\x91\x97\x8E\x9E\x8A\xD4";
// Forward and backward substitution, total (16 bytes)
constexpr char substitution_total[] = "\x91\x4F\x90\x69\x8C\xE3\x91\xDE\x91\xE3\x93\xFC\x91\x53\x95\x94";
// Forward and backward substitution (12 bytes)
constexpr char substitution[] = "\x91\x4F\x90\x69\x8C\xE3\x91\xDE\x91\xE3\x93\xFC";
// Scaling (12 bytes)
constexpr char scaling[] = "\x83\x58\x83\x50\x81\x5B\x83\x8A\x83\x93\x83\x4F";
// Preconditioning (6 bytes)
constexpr char preconditioning[] = "\x91\x4F\x8F\x88\x97\x9D";
// CG method (4 bytes)
constexpr char cg_method[] = "CG\x96\x40";
// Setting of the potentials, whole (22 bytes)
constexpr char potential_setting_whole[] = "\x83\x7C\x83\x65\x83\x93\x83\x56\x83\x83\x83\x8B\x82\xCC\x90\xDD\x92\xE8\x91\x53\x91\xCC";
// Setting of the potentials (18 bytes)
constexpr char potential_setting[] = "\x83\x7C\x83\x65\x83\x93\x83\x56\x83\x83\x83\x8B\x82\xCC\x90\xDD\x92\xE8";
// MakeSystemMatrices, total (22 bytes)
constexpr char make_system_matrices_total[] = "MakeSystemMatrices\x91\x53\x95\x94";
// CG solver: matrix-vector products (30 bytes)
constexpr char cg_matrix_vector_products[] = "VX_CG_Solver<T>_\x8D\x73\x97\xF1\x83\x78\x83\x4E\x83\x67\x83\x8B\x90\xCF";
// CG solver: inner products inside the iteration loop (36 bytes)
constexpr char cg_loop_inner_products[] = "VX_CG_Solver<T>_\x94\xBD\x95\x9C\x83\x8B\x81\x5B\x83\x76\x93\xE0\x93\xE0\x90\xCF\x8C\x76\x8E\x5A";
// CG solver: forward and backward substitution (28 bytes)
constexpr char cg_substitution[] = "VX_CG_Solver<T>_\x91\x4F\x90\x69\x8C\xE3\x91\xDE\x91\xE3\x93\xFC";
// AXPY, MPI transfer (11 bytes)
constexpr char axpy_mpi_transfer[] = "AXPYMPI\x93\x5D\x91\x97";
// Inner product (4 bytes)
constexpr char inner_product[] = "\x93\xE0\x90\xCF";
// Inner product, MPI transfer (11 bytes)
constexpr char inner_product_mpi_transfer[] = "\x93\xE0\x90\xCFMPI\x93\x5D\x91\x97";
// Substitution, MPI transfer (19 bytes)
constexpr char substitution_mpi_transfer[] = "\x91\x4F\x90\x69\x8C\xE3\x91\xDE\x91\xE3\x93\xFCMPI\x93\x5D\x91\x97";
// Substitution, other work (15 bytes)
constexpr char substitution_etc[] = "\x91\x4F\x90\x69\x8C\xE3\x91\xDE\x91\xE3\x93\xFC" "etc";
// CG solver: AXPY in the narrow sense (26 bytes)
constexpr char cg_axpy_narrow[] = "VX_CG_Solver<T>_AXPY(\x8B\xB7\x8B\x60)";
// Per-domain face count after the inter-mesh boundary took its faces: " domain(%d)
// faces without the inter-mesh boundary = %d" (printf format)
constexpr char faces_without_inter_mesh_boundary[] =
    " \x97\xCC\x88\xE6(%d) \x97\xCC\x88\xE6\x8A\xD4\x8B\xAB\x8A" "E\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94       = %d\n";
// Per-domain face count after the periodic boundaries took theirs (printf format)
constexpr char faces_without_periodic_boundaries[] =
    " \x97\xCC\x88\xE6(%d) \x8E\xFC\x8A\xFA\x8B\xAB\x8A" "E\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94         = %d\n";

// Surface-facet and surface-reduction counts of a domain mesh, written to "check" as
// printf formats.
// " 領域(%d) 要素の全ての面の数             = %d\n"
constexpr char faces_of_all_elements[] =
    " \x97\xCC\x88\xE6(%d) \x97v\x91"
    "f\x82\xCC\x91S\x82\xC4\x82\xCC\x96\xCA\x82\xCC\x90\x94             = %d\n";
// " 領域(%d) 重複を除いた面の数             = %d\n"
constexpr char distinct_faces[] =
    " \x97\xCC\x88\xE6(%d) \x8F"
    "d\x95\xA1\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94             = %d\n";
// " 領域(%d) 境界上の面の数                 = %d\n"
constexpr char boundary_faces[] =
    " \x97\xCC\x88\xE6(%d) \x8B\xAB\x8A"
    "E\x8F\xE3\x82\xCC\x96\xCA\x82\xCC\x90\x94                 = %d\n";
// " 領域内の周期境界上の独立な節点数 = %d\n"
constexpr char periodic_independent_nodes[] =
    " \x97\xCC\x88\xE6\x93\xE0\x82\xCC\x8E\xFC\x8A\xFA\x8B\xAB\x8A"
    "E\x8F\xE3\x82\xCC\x93\xC6\x97\xA7\x82\xC8\x90\xDF\x93_\x90\x94 = %d\n";
// " 領域内の周期境界上の独立な辺数   = %d\n"
constexpr char periodic_independent_edges[] =
    " \x97\xCC\x88\xE6\x93\xE0\x82\xCC\x8E\xFC\x8A\xFA\x8B\xAB\x8A"
    "E\x8F\xE3\x82\xCC\x93\xC6\x97\xA7\x82\xC8\x95\xD3\x90\x94   = %d\n";
// " 領域(%d) Bn=0を除いた面の数             = %d\n"
constexpr char faces_without_bn0[] =
    " \x97\xCC\x88\xE6(%d) Bn=0\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94            "
    " = %d\n";
// " 領域(%d) Ht=0を除いた面の数             = %d\n"
constexpr char faces_without_ht0[] =
    " \x97\xCC\x88\xE6(%d) Ht=0\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94            "
    " = %d\n";
// " 領域(%d) 領域内の周期境界を除いた面の数 = %d\n"
constexpr char faces_without_periodic[] =
    " \x97\xCC\x88\xE6(%d) \x97\xCC\x88\xE6\x93\xE0\x82\xCC\x8E\xFC\x8A\xFA\x8B\xAB\x8A"
    "E\x82\xF0\x8F\x9C\x82\xA2\x82\xBD\x96\xCA\x82\xCC\x90\x94 = %d\n";

}  // namespace cp932
