/*
 * Gives the elements with the temperature model their temperature at a given time, from the tables
 * in temperature.dat. The data pass through the global element_temperatures: read_temperature
 * fills its tables, linking finds each element's column, interpolate_temperature sets the values
 * and element_temperature looks one up. That order is required, and set_temperature_data runs the
 * first three steps for the first time in the file. After a new linking the values are 0 until the
 * next interpolation.
 */
#include "prop/VX_ElementTemperatures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_PropertiesSet.h"

ElementTemperatures element_temperatures;

namespace {

[[noreturn]] void bad_file(const VX_File& file, const char* what) {
  stop_runf(1, StopLog::errors, "*** The file %s %s; the job stops ***\n", file.FullPath().c_str(),
            what);
}

// The next word of the file as a real, read whole as a card's real field is ("1e" is no
// number); false at the end of the file.
bool read_real(const VX_File& file, FILE* stream, double* value) {
  char word[64];
  if (std::fscanf(stream, "%63s", word) != 1) return false;
  // The word is checked whole first, since strtod alone would accept the leading part of a
  // malformed number.
  if (first_bad_card_field("%lf", word) != 0) {
    bad_file(file, ("holds \"" + std::string(word) + "\" where a number is read").c_str());
  }
  *value = std::strtod(word, nullptr);
  return true;
}

void skip_line(FILE* stream) {
  int c = 0;
  // c is an int so that EOF differs from every character; the test for EOF also ends the loop on a
  // last line without a newline.
  while ((c = std::fgetc(stream)) != EOF && c != '\n') {
  }
}

// The solid elements, in the meshes held, whose material has the temperature model:
// their ids in the run and, for the file, the ids the mesh input gave them (before the
// shifts that made the ids unique across the domains).
struct TemperatureElements {
  std::vector<int> ids;
  std::vector<int> fileIds;
};

TemperatureElements temperature_elements(VX_MeshSet* set) {
  TemperatureElements elements;
  if (!set || !current_properties || !current_properties->solids) return elements;
  const VX_SolidProperties& solids = *current_properties->solids;
  for (int d = 0; d < set->DomainCount(); ++d) {
    const VX_Mesh* mesh = set->Mesh(d);
    if (!mesh || !mesh->solids) continue;
    const int shift = mesh->solids->IdShift();
    for (int i = 0; i < mesh->solids->Count(); ++i) {
      const VX_SolidElement& e = (*mesh->solids)[i];
      // Leaves out elements with a negative id or without a valid property index, which would read
      // outside the solids.
      if (e.id < 0 || e.property < 0 || e.property >= solids.Count()) continue;
      const VX_MagneticProperty* model = solids[e.property]->model.get();
      if (model && model->kind == temperature_model) {
        elements.ids.push_back(e.id);
        // With a shift of 1000, run id 1005 is looked up in the file as 5.
        elements.fileIds.push_back(e.id - shift);
      }
    }
  }
  return elements;
}

}  // namespace

void read_temperature(int expected, TemperatureData* record) {
  VX_TextFile file("temperature.dat");
  FILE* stream = file.Open("r");
  int times = 0, elements = 0, headers = 0;
  if (std::fscanf(stream, "%d %d %d", &times, &elements, &headers) != 3 || times < 1 ||
      elements < 0 || headers < 0) {
    bad_file(file, "does not begin with its three counts");
  }
  // More elements than needed are accepted, because linking picks columns by id; fewer stop the
  // job here, before the tables are read.
  if (elements < expected) {
    stop_runf(1, StopLog::errors,
              "Number of elements in temperature.dat is not equal to nesessary number %d.",
              expected);
  }
  // fscanf stops right after the third count, so the rest of that line must go before whole header
  // lines can be counted.
  skip_line(stream);
  for (int h = 0; h < headers; ++h) skip_line(stream);
  record->elementIds.assign(static_cast<size_t>(elements), 0);
  for (int& id : record->elementIds) {
    if (std::fscanf(stream, "%d", &id) != 1) bad_file(file, "lacks element numbers");
  }
  record->time.assign(static_cast<size_t>(times), 0.0);
  // One row per time, one column per entry of elementIds: with 3 elements, the value of time 1 and
  // column 2 is at 1 * 3 + 2 = 5.
  record->values.assign(static_cast<size_t>(times) * static_cast<size_t>(elements), 0.0);
  for (int k = 0; k < times; ++k) {
    if (!read_real(file, stream, &record->time[static_cast<size_t>(k)])) {
      bad_file(file, "lacks a time");
    }
    for (int e = 0; e < elements; ++e) {
      const size_t at = static_cast<size_t>(k) * static_cast<size_t>(elements) + e;
      if (!read_real(file, stream, &record->values[at])) bad_file(file, "lacks temperatures");
    }
  }
  char after[64];
  // Surplus content gives a warning and not a stop, as the tables asked for are complete by now.
  if (std::fscanf(stream, "%63s", after) == 1) {
    const std::string message = "**** Warning: file " + file.FullPath() +
                                " goes on after the times and temperatures its counts ask for "
                                "(from \"" + after + "\"): the rest is not read. ****\n";
    warn_everywhere(message.c_str());
  }
  file.Close();
  record->times = times;
  record->elements = elements;
}

void link_temperature_data(VX_MeshSet* set) {
  TemperatureElements elements = temperature_elements(set);
  link_element_temperatures(std::move(elements.ids), elements.fileIds);
}

void link_element_temperatures(std::vector<int> ids) {
  // Copied before ids is moved from; here the run and the file use the same ids.
  const std::vector<int> fileIds = ids;
  link_element_temperatures(std::move(ids), fileIds);
}

// Expects run.data to be filled already. The ids may come unsorted and repeated, but repeated ids
// should carry the same file id, since the sort does not fix which of them is kept.
void link_element_temperatures(std::vector<int> ids, const std::vector<int>& idsInFile) {
  VX_CHECK(ids.size() == idsInFile.size());
  ElementTemperatures& run = element_temperatures;
  std::vector<size_t> byId(ids.size());
  for (size_t i = 0; i < byId.size(); ++i) byId[i] = i;
  // Sorts positions and not the ids themselves, so that ids and idsInFile stay paired.
  std::sort(byId.begin(), byId.end(), [&](size_t a, size_t b) { return ids[a] < ids[b]; });
  run.ids.clear();
  std::vector<int> wanted;
  for (size_t i : byId) {
    // Leaves run.ids strictly increasing, which the binary search of element_temperature relies
    // on; wanted keeps the file id at the same index.
    if (!run.ids.empty() && run.ids.back() == ids[i]) continue;
    run.ids.push_back(ids[i]);
    wanted.push_back(idsInFile[i]);
  }
  run.column.assign(run.ids.size(), 0);
  run.value.assign(run.ids.size(), 0.0);
  const std::vector<int>& fileIds = run.data.elementIds;
  std::vector<int> order(fileIds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // order lists the file's columns by rising id while the columns stay in place. File ids 30, 10,
  // 20 give order 1, 2, 0, and a wanted id of 20 finds column 2.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return fileIds[static_cast<size_t>(a)] < fileIds[static_cast<size_t>(b)];
  });
  for (size_t i = 0; i < run.ids.size(); ++i) {
    const auto at = std::lower_bound(order.begin(), order.end(), wanted[i], [&](int a, int id) {
      return fileIds[static_cast<size_t>(a)] < id;
    });
    if (at == order.end() || fileIds[static_cast<size_t>(*at)] != wanted[i]) {
      stop_runf(1, StopLog::errors, "Temperature data for element No. %d is not found", wanted[i]);
    }
    // Elements of different domains can have the same file id and then share a column.
    run.column[i] = *at;
  }
}

void set_temperature_data(VX_MeshSet* set) {
  ElementTemperatures& run = element_temperatures;
  // Drops the tables and links of an earlier call before the new file is read.
  run = ElementTemperatures{};
  read_temperature(static_cast<int>(temperature_elements(set).ids.size()), &run.data);
  link_temperature_data(set);
  if (!run.data.time.empty()) interpolate_temperature(run.data.time.front());
}

void interpolate_temperature(double t) {
  ElementTemperatures& run = element_temperatures;
  const TemperatureData& d = run.data;
  if (d.times < 1) return;
  size_t k0 = 0, k1 = 0;
  double x = 0.0;
  // With a single time both rows are row 0 and x is 0, so the temperature is constant; searching
  // an interval takes at least two times.
  if (d.times > 1) {
    unsigned cursor = 1;
    const unsigned k = search_interval(static_cast<unsigned>(d.times), d.time.data(), t, cursor);
    k0 = k - 1;
    k1 = k;
    // With times 0, 10, 30 and t = 15, k is 2 and x = 5/20 = 0.25, so 100 and 200 give 125.
    // Outside the times x leaves 0 to 1 and the end interval is extrapolated: t = 35 gives x =
    // 1.25 and 225.
    x = (t - d.time[k0]) / (d.time[k1] - d.time[k0]);
  }
  const size_t n = static_cast<size_t>(d.elements);
  for (size_t i = 0; i < run.ids.size(); ++i) {
    const size_t c = static_cast<size_t>(run.column[i]);
    const double v0 = d.values[k0 * n + c];
    const double v1 = d.values[k1 * n + c];
    run.value[i] = v0 + (v1 - v0) * x;
  }
}

double element_temperature(int elementId) {
  const ElementTemperatures& run = element_temperatures;
  // elementId is the id in the run, not the one in the file, and must have been linked.
  // lower_bound returns the next larger id when there is no match, hence the comparison in the
  // check.
  const auto at = std::lower_bound(run.ids.begin(), run.ids.end(), elementId);
  VX_CHECK(at != run.ids.end() && *at == elementId);
  return run.value[static_cast<size_t>(at - run.ids.begin())];
}
