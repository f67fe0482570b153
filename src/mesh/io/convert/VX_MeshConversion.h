#pragma once

// The conversion of foreign mesh files into native (Noryx) mesh files before the native
// reader reads them. The converter is the one the run's conversion record holds
// (INPUT_MESH_FILE); the loading code is handed the record.

#include "mesh/io/VX_NoryxText.h"

class VX_ConvertedMeshOrigin;

// The routine that turns a foreign mesh file into a native one: (input-file name,
// output-file name, status set non-zero on a failure it detects, line buffer, layout of
// the native text written, the origin that notes the foreign line of every node and
// element written).
using MeshConverter = void (*)(const char* input, const char* output, int* status, char* line,
                               const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);

// The mesh conversion chosen by INPUT_MESH_FILE, for the converter driver and the mesh
// readers (the member `meshConversion` of the run's settings).
struct MeshConversionRecord {
  int inputMeshFile = 0;
  int unit = 0;
  MeshConverter converter = nullptr;  // null: the mesh files are read as they are
  char extension[5] = {};             // of the foreign input file (".nas" ...)
  int runDirectoryFlag = 0;           // 1: the converter gets names in the run directory
  // WIDE and POST_DATA_FILE of the post-file card: the layout of the native file written.
  VX_NoryxLayout layout;
};

// Records in conversion the INPUT_MESH_FILE and UNIT codes and, for the foreign formats
// 1 and 3 to 8, their converter, extension and run-directory flag (every foreign format
// has its converter); 2 empties the extension and leaves no converter; other codes
// leave the rest of the record as it was.
void set_mesh_conversion(MeshConversionRecord& conversion, int inputMeshFile, int unit);

// Converts the foreign file of the base name (the base name followed by the extension
// of conversion) into the native file of the base name; origin starts over for the
// native file and notes where its records come from, for the messages of the native
// reader that reads it (handed the same origin). The converter writes a pending file
// (VX_PendingFile.h) that replaces the native file only when the conversion succeeds: a
// conversion that fails or stops leaves the native file as it was. With the run-directory
// flag 1 both names handed to the converter begin with run_directory; with 0 they stay
// relative, and the converter opens them as run files. Without a converter
// (INPUT_MESH_FILE 0 and 2) there is nothing to convert and it returns. A conversion
// that fails writes
// "**** Error in File <base name> near data ****\n** CARD ** <line>\n" to "stderr", with
// the line the converter stopped at, and stops the job with code 1.
void convert_mesh_file(const MeshConversionRecord& conversion, const char* baseName,
                       VX_ConvertedMeshOrigin& origin);

// The converters, each a MeshConverter (input name, output name, status, line buffer
// of the driver, native layout, origin): they set the status to 0, and to 1 on a fault of the file
// they find, leaving the line of the fault in the buffer. An input file that cannot be opened stops
// the job with the run files' message. The native file is written as a run file: a write
// that the disk refuses stops the job naming it and the reason (stop_on_refused_write).

// I-DEAS universal file: nodes from the datasets 15, 781 and 2411, elements from 780
// and 2412; every other dataset is passed over. An FE descriptor outside the
// converter's table, a node count (2412: columns 51-60, 780: columns 71-80) other than
// the descriptor's and a file that ends inside a record or a dataset stop the job naming
// the file, the line and the fault. Elements of dataset 2412 whose material column is 0
// keep property 0, with one warning in "check".
void convert_ideas_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);

// NASTRAN bulk data in small and large fixed fields: GRID, GRID*, CHEXA (8 and 20
// nodes), CPENTA, CTETRA, CQUAD4, CQUAD8, CTRIA3, CBAR, CBEAM, CMASS1 and CONM2; every
// other card and blank lines are passed over, and the cards beginning with C whose fields
// read like an element's (an id, then numbers) are counted for one warning on the
// terminal, in "stderr" and in "check", naming the first and its line (a solid stops the
// job: the mesh would have a hole). A new node or element block begins
// whenever the card kind changes. Faults: a continuation line that is missing or does
// not carry the mark of the line it continues, a converted card in free-field (comma)
// form, and coordinate-system (CORD...) cards, as CP 1 is always read as cylindrical
// about the z axis.
void convert_nastran_mesh(const char* input, const char* output, int* status, char* line,
                          const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);

// ABAQUS input: the node blocks (*NODE) and the element blocks (*ELEMENT with TYPE and
// ELSET), keywords ignoring case; the first line is never examined. The property of an
// element is the number of its ELSET in order of first appearance; elements of a block
// without ELSET share the number after the named sets (one warning in "check"). Types
// that differ from a table entry only by integration or formulation letters (C3D8R,
// C3D20RH, S8R5 ...) convert as the entry; other types are passed over with one warning
// in "check". Fault: elements before any node block. A node line without its id and x, y,
// z, and an element record (its line, and the next while it ends with a comma) with
// another count of node ids than its type's or a token that is no whole number, stop the
// job naming the file, the line and the fault. A file incomplete by what it declares
// stops the job naming the file, the line and the reason: a *NODE, *ELEMENT, *NSET or
// *ELSET block without data lines, a *PART, *ASSEMBLY, *INSTANCE or *STEP without its
// *END, an element naming a node that no *NODE block gives, a set listing a node or
// element (or naming a set) that the file does not give, a section naming an element
// set or a material that the file does not give. A file that converts lists its
// *ELEMENT blocks in "check" and, from process 0, on the terminal (standard error): per
// block its ELSET, TYPE, element count and the property its elements got, or "skipped"
// for a type that is not converted. It then reports in "check" how much of it
// converted: " Mesh file <name> converted: n nodes, m elements.\n", as a file cut at a
// record boundary after a whole block can declare nothing it lacks.
void convert_abaqus_mesh(const char* input, const char* output, int* status, char* line,
                         const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);

// Mirvo and Pelto meshes: fixed-column records read and written line by line. The
// driver hands them names that begin with the run directory; an input that cannot be
// opened stops the job with the run files' message. Mirvo: the keyword of columns 77-80
// ("EXPA", "EXP8" or "EX8D") chooses the node layouts; another keyword prints
// "-- MIRVO file error : U4T is not EXPA(EXP8) nor EX8D ---" and sets status 900 with
// the first line in the buffer; a file that ends before the announced elements sets
// status 1. A node count (line 2) that the node records do not match stops the job
// naming the file, the line and both counts: node lines (a decimal point in the x field)
// that go on after the count, or an element record or the end of the file before it.
// Pelto: node blocks (record 12) and element blocks (13); lines and facets (types 1xx,
// 2xx) without a native code are passed over with a warning in "check". A line of a block
// that is no record of it, a record without its numbers, another element type and a
// block that the end of the file cuts off stop the job naming the file and the line.
void convert_mirvo_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);
void convert_pelto_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);
// FEMAP neutral file: the version from the header block 100 (4.41 with one warning in
// "check" when the file has none; "Version: %.1f\n" on the standard output), the nodes
// of the blocks 403 and the elements of the blocks 404, written in the (I12,3E24.15)
// layout; other blocks are passed over. Faults: a file that ends inside a record, a
// three-node line (topology 1), a topology that no solid type has.
void convert_femap_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin);
void mirvo_mesh_to_noryx(const char* input, const char* output, int* status, char* line,
                         VX_ConvertedMeshOrigin& origin);
void pelto_mesh_to_noryx(const char* input, const char* output, int* status, char* line,
                         VX_ConvertedMeshOrigin& origin);
