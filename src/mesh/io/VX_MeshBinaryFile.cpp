// The binary mesh file "mesh_data": one mesh section per process, written after the
// mesh-set pre-processing and read back at once (or by a later run that skips the
// pre-processing). The records are their in-memory images, except that the related-node
// and related-edge slots carry the partner's index (-1 for none) instead of an address,
// so the ties survive the round trip and the file is the same on every run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_FramedFile.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_MeshMaterialList.h"

static_assert(sizeof(VX_3dPoint) == 24, "a centre is three doubles in the file");
static_assert(sizeof(VX_Node*) == 8 && sizeof(VX_EdgeElement*) == 8,
              "the related-node and related-edge slots are 8 bytes in the file");

namespace {

// Records converted for the file in slices of this many, so a large mesh needs no
// second copy of its node or edge array.
constexpr int slice = 4096;

class MeshFileWriter {
 public:
  explicit MeshFileWriter(VX_BinaryFile* file) : stream(file->Stream()) {
    VX_CHECK(stream != nullptr);
  }
  void Int(int32_t v) { std::fwrite(&v, sizeof v, 1, stream); }
  void Ints(const int32_t* v, int n) {
    if (n > 0) std::fwrite(v, sizeof(int32_t), static_cast<size_t>(n), stream);
  }
  template <class T>
  void Records(const T* records, int n) {
    if (n > 0) std::fwrite(records, sizeof(T), static_cast<size_t>(n), stream);
  }
  void Range(const VX_IdRange& range) {
    const int32_t values[3] = {range.min, range.max, range.third};
    Ints(values, 3);
  }
  void Text(const std::string& text) {
    Int(static_cast<int32_t>(text.size()));
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stream);
  }

 private:
  FILE* stream;
};

class MeshFileReader {
 public:
  explicit MeshFileReader(VX_BinaryFile* file) : file(file), stream(file->Stream()) {
    VX_CHECK(stream != nullptr);
  }

  [[noreturn]] void Bad(const char* what) const {
    stop_runf(1, StopLog::errors_and_check, "*** Bad mesh section in file %s: %s ***\n",
              file->Name().c_str(), what);
  }
  void Bytes(void* target, size_t bytes, const char* what) {
    if (bytes > 0 && std::fread(target, 1, bytes, stream) != bytes) Bad(what);
  }
  int32_t Int(const char* what) {
    int32_t v = 0;
    Bytes(&v, sizeof v, what);
    return v;
  }
  // A count of records of `size` bytes each that follow, checked against the bytes the
  // file still holds before it sizes anything.
  int Count(size_t size, const char* what) {
    const int32_t n = Int(what);
    if (n < 0) Bad(what);
    Expect(static_cast<int64_t>(n) * static_cast<int64_t>(size), what);
    return n;
  }
  // Stops unless the file still holds at least bytes.
  void Expect(int64_t bytes, const char* what) const {
    const int64_t left = file->BytesLeft();
    if (left >= 0 && bytes > left) Bad(what);
  }
  void Range(VX_IdRange& range, const char* what) {
    int32_t values[3];
    Bytes(values, sizeof values, what);
    range.min = values[0];
    range.max = values[1];
    range.third = values[2];
  }
  std::string Text(const char* what) {
    std::string text(static_cast<size_t>(Count(1, what)), '\0');
    Bytes(text.data(), text.size(), what);
    return text;
  }

 private:
  VX_BinaryFile* file;
  FILE* stream;
};

// The index that a related pointer names in its array, or -1.
template <class T>
int64_t related_index(const T* related, const T* first, int count) {
  if (!related || !first) return -1;
  const std::less<const T*> before;
  if (before(related, first) || !before(related, first + count)) return -1;
  return related - first;
}

template <class T>
T* related_pointer(int64_t index, T* first, int count) {
  return index >= 0 && index < count ? first + index : nullptr;
}

void write_nodes(MeshFileWriter& out, const VX_NodeArray& nodes) {
  const int n = nodes.Count();
  out.Int(n);
  VX_Node buffer[slice];
  for (int first = 0; first < n; first += slice) {
    const int m = n - first < slice ? n - first : slice;
    for (int k = 0; k < m; ++k) {
      buffer[k] = nodes[first + k];
      std::memset(buffer[k].padding0, 0, sizeof buffer[k].padding0);
      std::memset(buffer[k].padding1, 0, sizeof buffer[k].padding1);
      std::memset(buffer[k].padding2, 0, sizeof buffer[k].padding2);
      const int64_t index = related_index(buffer[k].relatedNode, nodes.Array(), n);
      std::memcpy(&buffer[k].relatedNode, &index, sizeof index);
    }
    out.Records(buffer, m);
  }
  out.Range(nodes);
}

void write_edges(MeshFileWriter& out, const VX_EdgeElementArray& edges) {
  const int n = edges.Count();
  out.Int(n);
  VX_EdgeElement buffer[slice];
  for (int first = 0; first < n; first += slice) {
    const int m = n - first < slice ? n - first : slice;
    for (int k = 0; k < m; ++k) {
      buffer[k] = edges[first + k];
      std::memset(buffer[k].padding0, 0, sizeof buffer[k].padding0);
      std::memset(buffer[k].padding1, 0, sizeof buffer[k].padding1);
      std::memset(buffer[k].padding2, 0, sizeof buffer[k].padding2);
      const int64_t index = related_index(buffer[k].relatedEdge, edges.Array(), n);
      std::memcpy(&buffer[k].relatedEdge, &index, sizeof index);
    }
    out.Records(buffer, m);
  }
}

template <class T>
void write_element_array(MeshFileWriter& out, const VX_ElementArray<T>& array) {
  const int count = array.Count();
  out.Int(count);
  out.Records(array.Array(), count);
  out.Int(array.nodeList.Count());
  out.Ints(array.nodeList.Array(), array.nodeList.Count());
  out.Int(array.secondList.Count());
  out.Ints(array.secondList.Array(), array.secondList.Count());
  out.Range(array);
  const bool centres = array.centres != nullptr;
  out.Int(centres ? 1 : 0);
  if (!centres) return;
  VX_CHECK(array.centres->Count() == count);
  out.Records(array.centres->Array(), count);
}

// Sets an array's capacity and count to n (new slots constructed) and reads n records.
template <class T>
void read_records(MeshFileReader& in, VX_SimpleArray<T>& array, int n, const char* what) {
  array.SetCapacity(n);
  array.SetCount(n);
  in.Bytes(array.Array(), sizeof(T) * static_cast<size_t>(n), what);
}

// Every entry of a list must name a position below limit.
void check_positions(MeshFileReader& in, const VX_SimpleArray<int>& list, int limit,
                     const char* what) {
  for (int k = 0; k < list.Count(); ++k) {
    if (list[k] < 0 || list[k] >= limit) in.Bad(what);
  }
}

template <class T>
void read_element_array(MeshFileReader& in, VX_ElementArray<T>& array, int nodeCount,
                        int edgeCount) {
  const char* kind = array.TypeName();
  char what[80];
  std::snprintf(what, sizeof what, "the %s element array is cut short or broken", kind);
  read_records(in, array, in.Count(sizeof(T), what), what);
  read_records(in, array.nodeList, in.Count(sizeof(int32_t), what), what);
  check_positions(in, array.nodeList, nodeCount, what);
  read_records(in, array.secondList, in.Count(sizeof(int32_t), what), what);
  check_positions(in, array.secondList, edgeCount, what);
  if (!array.SegmentsInside()) in.Bad(what);
  in.Range(array, what);
  array.centres.reset();
  const int32_t flag = in.Int(what);
  if (flag != 0 && flag != 1) in.Bad(what);
  if (flag == 0) return;
  const int count = array.Count();
  in.Expect(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(VX_3dPoint)), what);
  auto centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>();
  read_records(in, *centres, count, what);
  array.centres = std::move(centres);
}

static_assert(sizeof(VX_MeshFilePlaces::Entry) == 8, "a file place is two int32 in the file");
static_assert(sizeof(VX_MeshFilePlaces::Cells) == 12, "a cells run is three int32 in the file");

template <class T>
void write_vector(MeshFileWriter& out, const std::vector<T>& records) {
  out.Int(static_cast<int32_t>(records.size()));
  out.Records(records.data(), static_cast<int>(records.size()));
}

template <class T>
void read_vector(MeshFileReader& in, std::vector<T>& records, const char* what) {
  records.resize(static_cast<size_t>(in.Count(sizeof(T), what)));
  in.Bytes(records.data(), records.size() * sizeof(T), what);
}

// Where the elements stand in the user's mesh file, so that a run that reads the file
// back names the ids, file and lines the pre-processing run named.
void write_places(MeshFileWriter& out, const VX_MeshFilePlaces& places) {
  write_vector(out, std::vector<char>(places.file.begin(), places.file.end()));
  write_vector(out, places.solids);
  write_vector(out, places.facets);
  write_vector(out, places.solidCells);
  write_vector(out, places.facetCells);
  out.Int(places.elementShift);
  out.Int(places.nodeShift);
  out.Int(places.sweptBy);
}

void read_places(MeshFileReader& in, VX_MeshFilePlaces& places) {
  const char* what = "the places of the mesh file are cut short or broken";
  std::vector<char> name;
  read_vector(in, name, what);
  places.file.assign(name.begin(), name.end());
  read_vector(in, places.solids, what);
  read_vector(in, places.facets, what);
  read_vector(in, places.solidCells, what);
  read_vector(in, places.facetCells, what);
  places.elementShift = in.Int(what);
  places.nodeShift = in.Int(what);
  places.sweptBy = in.Int(what);
  if (places.sweptBy < 0 || places.sweptBy > 4) in.Bad(what);
}

}  // namespace

void VX_Mesh::WriteBinary(VX_BinaryFile* file) const {
  MeshFileWriter out(file);
  write_nodes(out, *nodes);
  write_edges(out, *edges);
  write_element_array(out, *solids);
  write_element_array(out, *facets);
  write_element_array(out, *lines);
  write_element_array(out, *points);

  const int interfaceCount = potentialInterfaces ? potentialInterfaces->Count() : 0;
  VX_CHECK(interfaceCount == potential_interface_count);
  for (int k = 1; k <= interfaceCount; ++k) {
    const VX_SimpleArray<VX_InterfaceFace>& faces = potentialInterfaces->Interface(k).faces;
    out.Int(faces.Count());
    out.Records(faces.Array(), faces.Count());
  }

  out.Int(gapData ? 1 : 0);
  if (gapData) {
    out.Int(gapData->gapElements.Count());
    out.Records(gapData->gapElements.Array(), gapData->gapElements.Count());
  }

  out.Int(impedanceBoundary ? 1 : 0);
  if (impedanceBoundary) {
    const VX_SimpleArray<int>& list = impedanceBoundary->faces;
    out.Int(list.Count());
    out.Ints(list.Array(), list.Count());
  }
  write_places(out, places);
}

void VX_Mesh::ReadBinary(VX_BinaryFile* file) {
  MeshFileReader in(file);
  const char* nodesWhat = "the node array is cut short or broken";
  read_records(in, *nodes, in.Count(sizeof(VX_Node), nodesWhat), nodesWhat);
  in.Range(*nodes, nodesWhat);
  const char* edgesWhat = "the edge array is cut short or broken";
  read_records(in, *edges, in.Count(sizeof(VX_EdgeElement), edgesWhat), edgesWhat);

  // The related slots hold indices in the file; they become pointers into the arrays
  // just read.
  const int nodeCount = nodes->Count();
  for (int k = 0; k < nodeCount; ++k) {
    VX_Node& node = (*nodes)[k];
    int64_t index = 0;
    std::memcpy(&index, &node.relatedNode, sizeof index);
    node.relatedNode = related_pointer(index, nodes->Array(), nodeCount);
  }
  const int edgeCount = edges->Count();
  for (int k = 0; k < edgeCount; ++k) {
    VX_EdgeElement& edge = (*edges)[k];
    int64_t index = 0;
    std::memcpy(&index, &edge.relatedEdge, sizeof index);
    edge.relatedEdge = related_pointer(index, edges->Array(), edgeCount);
    if (edge.startNode < 0 || edge.endNode >= nodeCount || edge.startNode >= edge.endNode) {
      in.Bad(edgesWhat);
    }
  }

  read_element_array(in, *solids, nodeCount, edgeCount);
  read_element_array(in, *facets, nodeCount, edgeCount);
  read_element_array(in, *lines, nodeCount, edgeCount);
  read_element_array(in, *points, nodeCount, edgeCount);

  const char* interfacesWhat = "the potential-interface faces are cut short or broken";
  const int interfaceCount = potentialInterfaces ? potentialInterfaces->Count() : 0;
  VX_CHECK(interfaceCount == potential_interface_count);
  for (int k = 1; k <= interfaceCount; ++k) {
    VX_SimpleArray<VX_InterfaceFace>& faces = potentialInterfaces->Interface(k).faces;
    read_records(in, faces, in.Count(sizeof(VX_InterfaceFace), interfacesWhat), interfacesWhat);
    for (int f = 0; f < faces.Count(); ++f) {
      if (faces[f].solid < 0 || faces[f].solid >= solids->Count()) in.Bad(interfacesWhat);
    }
  }

  const char* gapWhat = "the gap elements are cut short or broken";
  const int32_t gapFlag = in.Int(gapWhat);
  if (gapFlag != 0 && gapFlag != 1) in.Bad(gapWhat);
  if (gapFlag == 1) {
    if (!gapData) gapData = std::make_unique<VX_GapElementSet>(this);
    read_records(in, gapData->gapElements, in.Count(sizeof(VX_GapElement), gapWhat), gapWhat);
    const auto solid = [this](int32_t index) { return index >= -1 && index < solids->Count(); };
    for (int g = 0; g < gapData->gapElements.Count(); ++g) {
      const VX_GapElement& gap = gapData->gapElements[g];
      if (gap.facet < 0 || !solid(gap.lowerSolid) || !solid(gap.upperSolid)) {
        in.Bad(gapWhat);
      }
    }
  }

  const char* impedanceWhat = "the impedance facets are cut short or broken";
  const int32_t impedanceFlag = in.Int(impedanceWhat);
  if (impedanceFlag != 0 && impedanceFlag != 1) in.Bad(impedanceWhat);
  impedanceBoundary.reset();
  if (impedanceFlag == 1) {
    impedanceBoundary = std::make_unique<VX_ImpedanceBoundary>(this);
    VX_SimpleArray<int>& list = impedanceBoundary->faces;
    read_records(in, list, in.Count(sizeof(int32_t), impedanceWhat), impedanceWhat);
    check_positions(in, list, facets->Count(), impedanceWhat);
  }
  read_places(in, places);

  // The element maxima size the element code's scratch arrays; the file does not store
  // them, and a run that skips the pre-processing has not computed them.
  solids->ComputeMaxSizes();
  facets->ComputeMaxSizes();
  lines->ComputeMaxSizes();
  points->ComputeMaxSizes();
}

namespace {

// Turns the resolved property indices of an array back into the material ids of the
// list and sets the array's property flag.
template <class T>
void restore_material_ids(VX_ElementArray<T>& array, const VX_MeshMaterialList* list) {
  if (array.propertyIds) return;
  VX_CHECK(list != nullptr);
  const int count = list->Count();
  for (int e = 0; e < array.Count(); ++e) {
    T& element = array[e];
    VX_CHECK(element.property >= 0 && element.property < count);
    element.property = list->Id(element.property);
  }
  array.propertyIds = 1;
}

[[noreturn]] void no_inter_mesh_section() {
  stop_run(1, StopLog::errors_and_check,
           "**** The inter-mesh boundary section of file mesh_data cannot be written or read: "
           "the inter-mesh boundary is not available. Job stops. ****\n");
}

}  // namespace

namespace {

// A setting beyond the cards read as they stand (VX_PreprocessingCards.h) that the
// pre-processing turned into the file's contents: the potential-region kind of a
// material makes the potential interfaces and their marks, its conductivity and
// permittivity the conductor and dielectric node marks, a face material's kind the
// conductor marks, thin-conductor counts and gap elements. A run that skips the
// pre-processing reads what these made, so none of them may differ from the run that
// wrote the file. The file keeps the settings whose value is not 0, sorted.
enum class StoredSetting : int32_t {
  potential = 1,
  conductivity = 2,
  permittivity = 3,
  faceConductor = 4,
  faceThinConductor = 5,
  faceGap = 6,
  extendTotal = 7,
  totalReduced = 8,
};

struct StoredSettingRecord {
  int32_t what;
  int32_t id;  // the material id, 0 for a setting of the run
  int32_t value;
  int32_t zero;
};
static_assert(sizeof(StoredSettingRecord) == 16, "a stored setting is 16 bytes in the file");

bool operator<(const StoredSettingRecord& a, const StoredSettingRecord& b) {
  return a.what != b.what ? a.what < b.what : a.id < b.id;
}

std::vector<StoredSettingRecord> stored_settings(VX_MeshRunServices* run,
                                                 const VX_MeshSettings* settings) {
  std::vector<StoredSettingRecord> records;
  const auto add = [&records](StoredSetting what, int id, int value) {
    if (value != 0) records.push_back({static_cast<int32_t>(what), id, value, 0});
  };
  if (settings) {
    add(StoredSetting::extendTotal, 0, settings->extendTotal ? 1 : 0);
    add(StoredSetting::totalReduced, 0, settings->totalReducedOption ? 1 : 0);
  }
  if (run) {
    if (const VX_MeshMaterialList* solids = run->SolidMaterials()) {
      for (int p = 0; p < solids->Count(); ++p) {
        add(StoredSetting::potential, solids->Id(p), run->SolidPotential(p));
        add(StoredSetting::conductivity, solids->Id(p), run->SolidIsConductor(p) ? 1 : 0);
        add(StoredSetting::permittivity, solids->Id(p), run->SolidHasPermittivity(p) ? 1 : 0);
      }
    }
    if (const VX_MeshMaterialList* faces = run->FaceMaterials()) {
      for (int p = 0; p < faces->Count(); ++p) {
        add(StoredSetting::faceConductor, faces->Id(p), run->FaceIsConductor(p) ? 1 : 0);
        add(StoredSetting::faceThinConductor, faces->Id(p), run->FaceIsThinConductor(p) ? 1 : 0);
        add(StoredSetting::faceGap, faces->Id(p), run->FaceIsGap(p) ? 1 : 0);
      }
    }
  }
  std::sort(records.begin(), records.end());
  return records;
}

// The yes-or-no settings of a material: what the file calls them in words.
struct FlagSettingName {
  StoredSetting what;
  const char* kind;
  const char* text;
};
constexpr FlagSettingName flag_setting_names[] = {
    {StoredSetting::conductivity, "MAT_ID", "conducts (SIGMA other than 0)"},
    {StoredSetting::permittivity, "MAT_ID", "has a permittivity"},
    {StoredSetting::faceConductor, "SMAT_ID", "is a conducting face"},
    {StoredSetting::faceThinConductor, "SMAT_ID", "is a thin conductor"},
    {StoredSetting::faceGap, "SMAT_ID", "is a gap"},
};

// The setting in words, with its value in this run and in the pre-processing run.
std::string stored_setting_text(const StoredSettingRecord& setting, int here, int there) {
  char text[300];
  const auto what = static_cast<StoredSetting>(setting.what);
  for (const FlagSettingName& name : flag_setting_names) {
    if (name.what != what) continue;
    std::snprintf(text, sizeof text, "%s %d %s: %s in this run, %s in the pre-processing run",
                  name.kind, setting.id, name.text, here ? "yes" : "no", there ? "yes" : "no");
    return text;
  }
  if (what == StoredSetting::potential) {
    std::snprintf(text, sizeof text,
                  "the POTENTIAL of MAT_ID %d is %d in this run and was %d in the "
                  "pre-processing run",
                  setting.id, here, there);
  } else if (what == StoredSetting::extendTotal) {
    std::snprintf(text, sizeof text,
                  "EXTEND_TOTAL is %d in this run and was %d in the pre-processing run", here,
                  there);
  } else {
    VX_CHECK(what == StoredSetting::totalReduced);
    std::snprintf(text, sizeof text,
                  "the head card POTENTIAL %s reduced-potential regions in this run and %s "
                  "in the pre-processing run (formulations 1 and 3 against 0, 2 and 4)",
                  here ? "keeps" : "drops", there ? "kept them" : "dropped them");
  }
  return text;
}

// Stops the job naming the first setting (in the records' order) whose value differs
// between this run and the file; a setting missing from a list is 0.
void refuse_changed_settings(const VX_BinaryFile& file,
                             const std::vector<StoredSettingRecord>& here,
                             const std::vector<StoredSettingRecord>& there) {
  size_t i = 0, j = 0;
  while (i < here.size() || j < there.size()) {
    const bool takeHere = j == there.size() || (i < here.size() && !(there[j] < here[i]));
    const bool takeThere = i == here.size() || (j < there.size() && !(here[i] < there[j]));
    const StoredSettingRecord& key = takeHere ? here[i] : there[j];
    const int now = takeHere ? here[i].value : 0;
    const int then = takeThere ? there[j].value : 0;
    if (now != then) {
      stop_run(1, StopLog::errors_and_check,
               changed_preprocessing_settings_stop(file.Name(), stored_setting_text(key, now, then)));
    }
    if (takeHere) ++i;
    if (takeThere) ++j;
  }
}

void write_card_fields(MeshFileWriter& out, const std::vector<VX_CardField>& fields) {
  out.Int(static_cast<int32_t>(fields.size()));
  for (const VX_CardField& field : fields) {
    out.Text(field.title);
    out.Text(field.name);
    out.Text(field.value);
    out.Text(field.written);
  }
}

std::vector<VX_CardField> read_card_fields(MeshFileReader& in) {
  const char* what = "the cards of the pre-processing are cut short or broken";
  // Each field takes four lengths at least.
  std::vector<VX_CardField> fields(static_cast<size_t>(in.Count(16, what)));
  for (VX_CardField& field : fields) {
    field.title = in.Text(what);
    field.name = in.Text(what);
    field.value = in.Text(what);
    field.written = in.Text(what);
  }
  return fields;
}

std::string card_field_text(const VX_CardField& field) {
  return field.name + " " + field.written + " of card \"" + field.title + "\"";
}

// Stops the job naming the first card field that differs between this run and the
// pre-processing run that wrote the file.
void refuse_changed_cards(const VX_BinaryFile& file, const std::vector<VX_CardField>& here,
                          const std::vector<VX_CardField>& there) {
  const std::string what = changed_card_field(here, there, "the pre-processing run");
  if (what.empty()) return;
  stop_run(1, StopLog::errors_and_check, changed_preprocessing_settings_stop(file.Name(), what));
}

}  // namespace

// The cards are read alike up to the first difference, so it is the field that changed,
// or where one run reads a card the other does not.
std::string changed_card_field(const std::vector<VX_CardField>& here,
                               const std::vector<VX_CardField>& there, const std::string& otherRun) {
  const size_t common = std::min(here.size(), there.size());
  size_t k = 0;
  while (k < common && here[k].title == there[k].title && here[k].name == there[k].name &&
         here[k].value == there[k].value) {
    ++k;
  }
  if (k == here.size() && k == there.size()) return std::string();
  if (k < common && here[k].title == there[k].title && here[k].name == there[k].name &&
      here[k].title.compare(0, 5, "file ") == 0) {
    return here[k].title + " is not the one that " + otherRun + " read: " + here[k].name +
           " is " + here[k].written + " in this run and was " + there[k].written + " there";
  }
  if (k < common && here[k].title == there[k].title && here[k].name == there[k].name) {
    return here[k].name + " of card \"" + here[k].title + "\" is " + here[k].written +
           " in this run and was " + there[k].written + " in " + otherRun;
  }
  return "this run reads " + (k < here.size() ? card_field_text(here[k]) : "no further card") +
         " where " + otherRun + " read " +
         (k < there.size() ? card_field_text(there[k]) : "no further card");
}

void VX_MeshSet::Write(VX_BinaryFile* file) {
  MeshFileWriter settingsOut(file);
  write_card_fields(settingsOut, settings ? settings->meshCards : std::vector<VX_CardField>());
  const std::vector<StoredSettingRecord> stored = stored_settings(runServices, settings);
  settingsOut.Int(static_cast<int32_t>(stored.size()));
  settingsOut.Records(stored.data(), static_cast<int>(stored.size()));
  VX_Mesh* own = OwnMesh();
  if (own) {
    restore_material_ids(*own->solids, own->Run().SolidMaterials());
    restore_material_ids(*own->facets, own->Run().FaceMaterials());
    own->WriteBinary(file);
  }
  if (domainCount > 1) {
    if (!interMeshBoundary || !runServices) no_inter_mesh_section();
    runServices->WriteInterMeshBoundary(interMeshBoundary.get(), file);
  }
  MeshFileWriter out(file);
  out.Int(thinConductorFacetTotal);
  out.Int(impedanceFacetTotal);
}

void VX_MeshSet::Read(VX_BinaryFile* file) {
  {
    MeshFileReader in(file);
    const std::vector<VX_CardField> fields = read_card_fields(in);
    meshesStart = std::ftell(file->Stream());
    refuse_changed_cards(*file, settings ? settings->meshCards : std::vector<VX_CardField>(),
                         fields);
    const char* what = "the pre-processing settings are cut short or broken";
    std::vector<StoredSettingRecord> stored(
        static_cast<size_t>(in.Count(sizeof(StoredSettingRecord), what)));
    in.Bytes(stored.data(), stored.size() * sizeof(StoredSettingRecord), what);
    for (size_t k = 0; k < stored.size(); ++k) {
      if (stored[k].zero != 0 || (k > 0 && !(stored[k - 1] < stored[k]))) in.Bad(what);
    }
    refuse_changed_settings(*file, stored_settings(runServices, settings), stored);
  }
  VX_Mesh* own = OwnMesh();
  if (own) own->ReadBinary(file);
  AddFaceMaterialsOfAllDomains();
  if (own) {
    VX_MeshMaterialList* solidMaterials = own->Run().SolidMaterials();
    VX_MeshMaterialList* faceMaterials = own->Run().FaceMaterials();
    VX_CHECK(solidMaterials && faceMaterials);
    own->CheckProperties(*solidMaterials, *faceMaterials);
  }
  if (domainCount > 1) {
    if (!interMeshBoundary || !runServices) no_inter_mesh_section();
    runServices->ReadInterMeshBoundary(interMeshBoundary.get(), file);
  }
  MeshFileReader in(file);
  thinConductorFacetTotal = in.Int("the mesh-set totals are cut short");
  impedanceFacetTotal = in.Int("the mesh-set totals are cut short");
}

VX_FrameOwner mesh_data_owner() {
  VX_FrameOwner owner;
  owner.domain = process_rank;
  owner.domains = process_count;
  return owner;
}

std::string changed_preprocessing_settings_stop(const std::string& file, const std::string& what) {
  return "**** File " + file +
         " was written by a pre-processing run with other settings than this run's: " + what +
         ". The file holds what the pre-processing made of them, so PRE_PROCESSING 0 cannot "
         "use it: run the pre-processing again (PRE_PROCESSING 1). Job stops. ****\n";
}

void VX_MeshSet::ReadMeshData() {
  VX_CHECK(ffile_mesh_data != nullptr);
  VX_CHECK(settings != nullptr);
  const VX_FrameSeal seal = open_framed_for_reading(*ffile_mesh_data, mesh_data_frame,
                                                    mesh_data_owner(), mesh_data_remedy);
  Read(ffile_mesh_data);
  // The boundaries' section that follows is hashed unread. A reader that met a broken
  // count of a file changed meanwhile has stopped its process (and so the job) already.
  end_framed_read(*ffile_mesh_data, seal);
  if (runServices && runServices->AnalysisType().displacement2) ffile_mesh_data->Close();
}
