#pragma once

#include <vector>

class VX_MeshSet;

// The element temperatures over time of "temperature.dat": the time table and one row of
// temperatures per time, a column per element number.
struct TemperatureData {
  int elements = 0;
  int times = 0;
  std::vector<double> time;
  std::vector<double> values;  // times rows of elements values
  std::vector<int> elementIds;
};

// Reads "temperature.dat" of the run directory into record, token by token: the counts
// of times, elements and header lines, the header lines, the element numbers, then per
// time the time and the temperatures. A file with fewer elements than expected writes
// "Number of elements in temperature.dat is not equal to nesessary number %d." to the
// error log and stops the job with code 1; more are accepted (the whole model's file in
// every process's run directory), the rows being taken by element id.
void read_temperature(int expected, TemperatureData* record);

// The temperatures of this process's elements whose material has the temperature model:
// the file's record, the element ids (sorted), the file column of each and the
// temperature at the last interpolated time.
struct ElementTemperatures {
  TemperatureData data;
  std::vector<int> ids;
  std::vector<int> column;
  std::vector<double> value;
};
extern ElementTemperatures element_temperatures;

// Reads the file for the temperature-model elements of the meshes held and links them
// to their columns, then sets their temperatures at the first time.
void set_temperature_data(VX_MeshSet* set);
// Links the temperature-model elements of the meshes held to the columns of the file
// already read. The file numbers the elements as the mesh input did: an element is
// looked up by its id less the shift that made it unique across the domains. An element
// whose id the file lacks writes "Temperature data for element No. %d is not found"
// (that id) to the error log and stops the job with code 1.
void link_temperature_data(VX_MeshSet* set);
// The same linking for the elements of the ids given, idsInFile[i] being the id of
// ids[i] in the file (the one-argument form: the same ids).
void link_element_temperatures(std::vector<int> ids);
void link_element_temperatures(std::vector<int> ids, const std::vector<int>& idsInFile);
// Every linked element's temperature at time t: linear between the two times around t,
// extrapolated from the end pair outside the table.
void interpolate_temperature(double t);
// The temperature of a linked element; an element that was not linked fails a check.
// Allocates nothing.
double element_temperature(int elementId);
