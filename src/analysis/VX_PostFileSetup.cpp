/*
 * Sets the run-wide post_file_type and fills the mesh conversion record, whose layout is assigned
 * after set_mesh_conversion and takes both its values from the same post-file record.
 */
#include "analysis/VX_PostFileSetup.h"

#include "analysis/VX_AnalysisSettings.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "postfile/types/VX_PostFileFactory.h"

void create_post_file_type(const VX_MeshSettings& settings, MeshConversionRecord& conversion,
                           const PostFileOut& out) {
  post_file_type = make_post_file_type(out.post_data_file, out);
  set_mesh_conversion(conversion, settings.inputMeshFile, settings.meshUnit);
  conversion.layout = VX_NoryxLayout{out.wide, out.post_data_file};
}
