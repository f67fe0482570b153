#include "mesh/io/VX_DomainMeshLoading.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_PendingFile.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

// Converts the foreign mesh file of the base name (INPUT_MESH_FILE code 1 or 3 to 8). Any
// other code names no known format and stops the job.
void convert(const MeshConversionRecord& conversion, const std::string& baseName, int code,
             VX_ConvertedMeshOrigin& origin) {
  if (code < 1 || code > 8) {
    stop_runf(1, StopLog::errors_and_check,
              "**** INPUT_MESH_FILE %d names no known mesh format (%s cannot be converted). "
              "Job stops. ****\n",
              code, baseName.c_str());
  }
  convert_mesh_file(conversion, baseName.c_str(), origin);
}

// Marks the nodes that the node lists of array name (node indices).
template <class T>
void mark_used_nodes(const VX_ElementArray<T>& array, std::vector<char>& used) {
  const int* list = array.nodeList.Array();
  for (int k = 0; k < array.nodeList.Count(); ++k) used[static_cast<size_t>(list[k])] = 1;
}

// Nodes that no element uses are most often what is left of elements that the file lost
// (a foreign file cut short at a record boundary, elements of a kind without a native
// form): the model solved is then not the one meant, so the user is told on the terminal,
// in "stderr" and in "check". The mesh is the whole file's, so the count does not depend
// on how the model is cut afterwards. The mid-side nodes that NODE_ORDER 1 left out of
// the file's second-order elements (droppedIds, node ids) are named by elements of the
// file and count as used.
void warn_unused_nodes(const VX_Mesh& mesh, const std::string& shown,
                       std::vector<int> droppedIds) {
  std::vector<char> used(static_cast<size_t>(mesh.nodes->Count()), 0);
  mark_used_nodes(*mesh.solids, used);
  mark_used_nodes(*mesh.facets, used);
  mark_used_nodes(*mesh.lines, used);
  mark_used_nodes(*mesh.points, used);
  if (mesh.controlVolumes) mark_used_nodes(*mesh.controlVolumes, used);
  std::sort(droppedIds.begin(), droppedIds.end());
  for (size_t k = 0; k < used.size() && !droppedIds.empty(); ++k) {
    const int id = (*mesh.nodes)[static_cast<int>(k)].id;
    if (std::binary_search(droppedIds.begin(), droppedIds.end(), id)) used[k] = 1;
  }
  const long unused = std::count(used.begin(), used.end(), 0);
  if (unused == 0) return;
  char message[600];
  std::snprintf(message, sizeof message,
                "**** Warning: %ld of the %d nodes of mesh file %s are used by no element: "
                "the elements that held them may be missing (a file cut short, or elements "
                "of a kind that is not read), and the field is solved without them. ****\n",
                unused, mesh.nodes->Count(), shown.c_str());
  warn_everywhere(message);
}

}  // namespace

void read_mesh_files(VX_Mesh& mesh, VX_MeshInputServices& input, VX_MeshSettings& settings,
                     const MeshConversionRecord& conversion,
                     const VX_DeformationInput& deformation) {
  const char* base = mesh.FileBaseName();
  VX_CHECK(base != nullptr);
  const int n = mesh.meshNumber;
  const bool twoDimensional = settings.geometryKind != 0;
  // Where the records of the converted file come from, for the messages of its reader.
  VX_ConvertedMeshOrigin origin;
  if (settings.inputMeshFile != 2 && settings.inputMeshFile != 0) {
    convert(conversion, mesh_file_name(base, n, twoDimensional), settings.inputMeshFile, origin);
  }
  const std::string native = mesh_file_name(base, n, false);
  VX_MeshFilePlaces swept;
  if (twoDimensional) {
    const std::string flat = mesh_file_name(base, n, true);
    swept = input.TranslateMesh(flat.c_str(), native.c_str(), settings, origin);
  }
  VX_TextFile file(native.c_str());
  const char* foreign = origin.ForeignName(native);
  const std::string shown = foreign ? foreign : native;
  std::vector<int> droppedIds;
  mesh.ReadFile(&file, settings.meshUnit, 1, true, true, true, true, &deformation, &origin,
                &droppedIds);
  // The stops met in the swept mesh name the two-dimensional file the user wrote.
  if (twoDimensional) mesh.places = std::move(swept);
  // Facets, lines and points alone leave nothing to solve in.
  if (mesh.solids->Count() == 0) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in mesh file %s: no solid elements read.\n Job stops.\n", shown.c_str());
  }
  if (foreign) {
    const std::vector<int>& passedOver = origin.PassedOverIds();
    droppedIds.insert(droppedIds.end(), passedOver.begin(), passedOver.end());
  }
  warn_unused_nodes(mesh, shown, std::move(droppedIds));
}

std::string mesh_file_name(const char* baseName, int meshNumber, bool twoDimensional) {
  std::string name = baseName;
  if (twoDimensional) name += "2D";
  if (meshNumber > 1) name += std::to_string(meshNumber);
  return name;
}

namespace {

// The meshes whose files process `process` reads in the pre-processing: a divider makes
// the whole meshes on process 0; without one each process reads the mesh of its own
// domain.
std::vector<int> meshes_read_by(const VX_MeshSettings& settings, bool rotor, int process) {
  std::vector<int> meshes;
  if (settings.divisionMethod == 1 || settings.divisionMethod == 2) {
    if (process == 0) meshes = rotor ? std::vector<int>{0, 1} : std::vector<int>{0};
  } else if (process < settings.noMeshes) {
    meshes.push_back(process);
  }
  return meshes;
}

}  // namespace

std::vector<std::string> mesh_input_files(const VX_MeshSettings& settings, bool rotor,
                                          int process) {
  std::vector<std::string> files;
  if (settings.inputMeshFile == 0) return files;
  MeshConversionRecord conversion;
  set_mesh_conversion(conversion, settings.inputMeshFile, settings.meshUnit);
  for (const int n : meshes_read_by(settings, rotor, process)) {
    files.push_back(
        mesh_file_name(n == 0 ? "pre_geom" : "rotor_mesh", n, settings.geometryKind != 0) +
        conversion.extension);
  }
  return files;
}

std::vector<std::string> mesh_files_written(const VX_MeshSettings& settings, bool rotor,
                                            int process) {
  std::vector<std::string> written;
  const bool twoDimensional = settings.geometryKind != 0;
  const bool converted = settings.inputMeshFile != 0 && settings.inputMeshFile != 2;
  const bool swept = settings.inputMeshFile != 0 && twoDimensional;
  if (!converted && !swept) return written;
  for (const int n : meshes_read_by(settings, rotor, process)) {
    const char* base = n == 0 ? "pre_geom" : "rotor_mesh";
    std::vector<std::string> files;
    if (converted) files.push_back(mesh_file_name(base, n, twoDimensional));
    if (swept) files.push_back(mesh_file_name(base, n, false));
    for (const std::string& name : files) {
      written.push_back(name);
      written.push_back(name + VX_PendingFile::suffix);
    }
  }
  return written;
}

std::unique_ptr<VX_Mesh> make_domain_mesh(int meshNumber, VX_MeshInputServices& input,
                                          VX_MeshRunServices* run, VX_MeshSettings& settings,
                                          const MeshConversionRecord& conversion,
                                          const VX_DeformationInput& deformation) {
  if (process_rank != 0) return nullptr;
  auto mesh = std::make_unique<VX_Mesh>(meshNumber, run);
  if (settings.inputMeshFile != 0) {
    read_mesh_files(*mesh, input, settings, conversion, deformation);
  } else {
    input.GenerateBoxMesh(mesh.get());
  }
  mesh->solids->ComputeMaxSizes();
  mesh->ComputeElementCenters();
  return mesh;
}

void VX_Mesh::ComputeElementCenters() {
  VX_SolidElementArray& array = *solids;
  const int count = array.Count();
  const int nodeCount = nodes->Count();
  const int listCount = array.nodeList.Count();
  array.centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>(count);
  const VX_Node* node = nodes->Array();
  const int* list = array.nodeList.Array();
  for (int e = 0; e < count; ++e) {
    const VX_SolidElement& solid = array[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    VX_CHECK(solid.nodeStart >= 0 && solid.nodeStart + type.nodes <= listCount);
    VX_3dPoint centre = {0.0, 0.0, 0.0};
    for (int j = 0; j < type.nodes; ++j) {
      const int k = list[solid.nodeStart + j];
      VX_CHECK(k >= 0 && k < nodeCount);
      const double w = type.centreWeights[j];
      centre.x += w * node[k].x;
      centre.y += w * node[k].y;
      centre.z += w * node[k].z;
    }
    array.centres->Append(centre);
  }
}
