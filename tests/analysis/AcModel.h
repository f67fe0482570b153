#pragma once

#include <complex>
#include <string>
#include <vector>

#include "analysis/AcModelInput.h"
#include "analysis/VX_AnalysisFamily.h"
#include "basic/VX_3dVector.h"

namespace vxtest {

// The complex flux density of one element at its reference centre (T).
struct ComplexElementField {
  VX_3dPoint center;
  std::complex<double> B[3];
};

// Collective: the complex element fields of the stored AC solution of an analysis after
// its solve (none on a process without a domain): the record of "solution" read back.
std::vector<ComplexElementField> stored_ac_fields(VX_Analysis& analysis);

// The current phasor of voltage-driven supply j of the circuit in the stored AC
// solution, in the process of domain 0 (0 in the others).
std::complex<double> stored_ac_supply_current(VX_Analysis& analysis, int j);

// Complex element fields as text (one line per element: centre, then the real and
// imaginary part of each component) and back; written to and read from files.
std::string complex_fields_text(const std::vector<ComplexElementField>& fields);
std::vector<ComplexElementField> parse_complex_fields(const std::string& text);
void write_complex_fields(const std::string& path, const std::vector<ComplexElementField>& fields);
std::vector<ComplexElementField> read_complex_fields(const std::string& path);

}  // namespace vxtest
