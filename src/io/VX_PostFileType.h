#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class VX_File;
struct PostFileOut;
class VX_SolidElementType;
class VX_FacetElementType;

// The kind of a result, passed to the step titles and the result-block headers. Odd
// codes of a pair are element results, even codes node results; 15 and 16 are unused.
enum PostResultKind : int {
  post_current_element = 1,
  post_current_node = 2,
  post_flux_density_element = 3,
  post_flux_density_node = 4,
  post_magnetization = 5,
  post_force_j_b_element = 6,
  post_force_j_b_node = 7,
  post_nodal_force_element = 8,
  post_nodal_force_node = 9,
  post_displacement = 10,
  post_surface_current_element = 11,
  post_surface_current_node = 12,
  post_heat = 13,
  post_surface_heat = 14,
  post_electric_field_element = 17,
  post_electric_field_node = 18,
  post_iron_loss = 19,
};

// The writer of one post-processor's file format. Every result file of a run, the post
// geometry file and the auxiliary mesh files are written through the one object of the
// run (post_file_type), by writers that do not know the format. They call the
// operations in a fixed order (the block protocol):
//  - a mesh: BeginNodeBlock, WriteNode per node, EndNodeBlock; BeginElementBlock, one
//    WriteSolidElement, WriteFacetElement or WriteLineElement per element,
//    EndNodeBlock;
//  - one result of a step: BeginResult, ResetRecordCount, WriteStepTitle; with element
//    values BeginElementResults, WriteElementValues per element, EndResultBlock; with
//    node values BeginNodeResults, WriteNodeValues per node (BeginDisplacementResults
//    and WriteDisplacement for a displacement), EndResultBlock; last FlushResult;
//  - a per-quantity file is opened by open_post_file (which writes WriteHeader) and
//    closed by close_post_file.
// Nothing else may write to the stream between the calls of one block: a type may
// hold the text of a block until the block ends. Every operation of the base does
// nothing, so each format overrides only what its records need. Node ids of elements
// come in the system's own element node order; each format reorders them by the
// type's table for that format. The precision switch (WIDE of the card the type is
// handed) is read at the moment of writing.
class VX_PostFileType {
 public:
  VX_PostFileType() = default;
  VX_PostFileType(const VX_PostFileType&) = delete;
  VX_PostFileType& operator=(const VX_PostFileType&) = delete;
  virtual ~VX_PostFileType() = default;

  virtual void Reserved() {}
  // Header of a per-quantity file, of the post geometry file and of the auxiliary
  // result files.
  virtual void WriteHeader(FILE*) {}
  // Header of the single combined result file.
  virtual void WriteSingleFileHeader(FILE*) {}
  virtual void WriteEndData(FILE*) {}
  // Ends the current node block or element block.
  virtual void EndNodeBlock(FILE*) {}
  // Ends one element or node result block.
  virtual void EndResultBlock(FILE*) {}
  // Types that write only the value records with a non-zero value (a reader takes a
  // missing record as zero) still write a block none of whose records is non-zero in
  // full, so that a zero field lists every element and node: they hold its all-zero
  // records until the block ends. SkipsZeroRecords: the type is such a type.
  // BlockIsZero: no record of the current block has been non-zero so far.
  // DropZeroRecords: the current block ends without its held records (the result
  // written by the other processes has non-zero records).
  virtual bool SkipsZeroRecords() const { return false; }
  virtual bool BlockIsZero() const { return false; }
  virtual void DropZeroRecords() {}
  // Frame of one output step in a single combined file.
  virtual void BeginStep(FILE*, int /*step*/, double /*time*/) {}
  virtual void WriteStepTitle(FILE*, int /*step*/, int /*kind*/, double /*time*/) {}
  virtual void EndStep(FILE*) {}
  virtual void BeginNodeBlock(FILE*) {}
  virtual void WriteNode(FILE*, int /*id*/, const double* /*xyz*/) {}
  virtual void BeginElementBlock(FILE*) {}
  // nodeIds: the element's node ids in its own node order, as many as the type has
  // nodes. value: a number the format may carry with the element (the volume in the
  // post geometry file).
  virtual void WriteSolidElement(FILE*, int /*id*/, const VX_SolidElementType*,
                                 const int* /*nodeIds*/, int /*property*/, double /*value*/,
                                 int /*colour*/) {}
  // A facet's id is wide: the post geometry numbers interface faces past the solid ids.
  virtual void WriteFacetElement(FILE*, int64_t /*id*/, const VX_FacetElementType*,
                                 const int* /*nodeIds*/, int /*property*/) {}
  virtual void WriteLineElement(FILE*, int /*id*/, const int* /*nodeIds*/, int /*property*/) {}
  // Header of a node result block; label names the columns (printed unchanged by the
  // formats that print it).
  virtual void BeginNodeResults(FILE*, int /*step*/, int /*kind*/, double /*time*/,
                                const char* /*label*/, int /*components*/) {}
  virtual void WriteNodeValues(FILE*, int /*id*/, int /*count*/, const double* /*values*/) {}
  virtual void BeginDisplacementResults(FILE*, int /*step*/, int /*kind*/, double /*time*/,
                                        const char* /*label*/, int /*components*/) {}
  virtual void WriteDisplacement(FILE*, int /*id*/, const double* /*d*/) {}
  virtual void BeginElementResults(FILE*, int /*step*/, int /*kind*/, double /*time*/,
                                   const char* /*label*/, int /*components*/) {}
  // nodeCount: the node count of the element's type.
  virtual void WriteElementValues(FILE*, int /*id*/, int /*count*/, const double* /*values*/,
                                  int /*nodeCount*/) {}
  // Closes the file after any trailer.
  virtual void Close(VX_File*) {}
  // Announces the next result: values per element and per node (0: none).
  virtual void BeginResult(int /*elementComponents*/, int /*nodeComponents*/) {}
  // Ends the result; name is its short name ("BMAG" ...), flag 1 for a displacement.
  virtual void FlushResult(FILE*, int /*step*/, const char* /*name*/, int /*setNumber*/,
                           int /*flag*/, double /*time*/) {}
  virtual void ResetRecordCount() {}
};

// The post-file type of the run, made from POST_DATA_FILE while the input is read;
// null when the run writes no result files. Lives until the end of the process.
extern std::unique_ptr<VX_PostFileType> post_file_type;

// Opens a per-quantity post file with mode "w" and writes the type's header; a file
// that cannot be opened stops the job. POST_DATA_FILE (of the run's card out) 6 and 8 write one
// combined file instead and leave the file alone.
void open_post_file(VX_File* file, const PostFileOut& out);
// Closes a per-quantity post file through the type (Close: any trailer, then the
// file's close) and deletes the file object (null is accepted).
// Returns null for the caller's run-file slot; POST_DATA_FILE 6 and 8 leave the file
// alone (the combined file is closed by its owner) and return null all the same.
VX_File* close_post_file(VX_File* file, const PostFileOut& out);
