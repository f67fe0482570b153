/*
 * Reads the complex solution that an AC run has left in its "solution" file and derives from it a
 * supply current or the flux density of the elements. Both go through one loader, which fills a
 * vector from the first record, so the solve must have written that file before. The text
 * functions turn element fields into lines and back, and the file functions wrap them.
 */
#include "AcModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "ModelRun.h"
#include "SupplyUnknown.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_SolutionFile.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "potential/VX_MeshPotentials.h"
#include "source/core/VX_FieldSources.h"

namespace vxtest {

namespace {

// The complex solution of the first record of the run's "solution" file.
std::unique_ptr<VX_DomainVectors<std::complex<double>>> stored_ac_solution(
    VX_Analysis& analysis, VX_MeshSetPotentials* potentials) {
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> a =
      analysis.AnalysisServices().new_complex_solution_vector(potentials);
  VX_SolutionFile file("solution");
  file.OpenRecords();
  // The step number and the time stand in front of the vector in the record; both are consumed
  // here so that Read starts at the vector's own data.
  int32_t step = 0;
  double time = 0.0;
  EXPECT_EQ(std::fread(&step, sizeof step, 1, file.Stream()), 1u);
  EXPECT_EQ(std::fread(&time, sizeof time, 1, file.Stream()), 1u);
  EXPECT_TRUE(a->Read(file));
  file.Close();
  a->SetAccumulated(true);
  return a;
}

}  // namespace

std::complex<double> stored_ac_supply_current(VX_Analysis& analysis, int j) {
  VX_CHECK(analysis.fieldSources && analysis.fieldSources->circuit);
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> a =
      stored_ac_solution(analysis, analysis.MeshSetPotentials());
  return supply_unknown(*analysis.fieldSources->circuit, *a, j);
}

std::vector<ComplexElementField> stored_ac_fields(VX_Analysis& analysis) {
  VX_MeshSetPotentials* potentials = analysis.MeshSetPotentials();
  // Every process opens its stored solution, a process without a domain too: the check
  // of the records against their seal is collective, as in the run's own output.
  std::unique_ptr<VX_DomainVectors<std::complex<double>>> a =
      stored_ac_solution(analysis, potentials);
  VX_MeshPotentials* own = potentials->OwnMeshPotentials();
  if (!own) return {};
  // The real and imaginary parts as real vectors: Re(a) and Re(-j a).
  VX_ServiceOwned<VX_DomainVectors<double>> part[2];
  std::vector<ElementField> fields[2];
  // The factor -j moves the imaginary part into the real one: for a = 3 + 4j, -j a = 4 - 3j, whose
  // real part is 4.
  const std::complex<double> factor[2] = {{1.0, 0.0}, {0.0, -1.0}};
  for (int k = 0; k < 2; ++k) {
    part[k] = analysis.AnalysisServices().new_solution_vector(potentials);
    part[k]->SetAccumulated(true);
    part[k]->AddScaled(*a, factor[k]);
    fields[k] = element_fields(*own, *part[k]->GetDomainVector(process_rank));
  }
  std::vector<ComplexElementField> result(fields[0].size());
  // Both passes cover the same mesh, so entry e is one element in both lists.
  for (size_t e = 0; e < result.size(); ++e) {
    result[e].center = fields[0][e].center;
    for (int i = 0; i < 3; ++i) result[e].B[i] = {fields[0][e].B[i], fields[1][e].B[i]};
  }
  return result;
}

std::string complex_fields_text(const std::vector<ComplexElementField>& fields) {
  std::ostringstream out;
  // Seventeen significant digits bring a double back unchanged when the text is parsed.
  out.precision(17);
  for (const ComplexElementField& f : fields) {
    out << f.center.x << ' ' << f.center.y << ' ' << f.center.z;
    for (int i = 0; i < 3; ++i) out << ' ' << f.B[i].real() << ' ' << f.B[i].imag();
    out << '\n';
  }
  return out.str();
}

std::vector<ComplexElementField> parse_complex_fields(const std::string& text) {
  std::vector<ComplexElementField> fields;
  std::istringstream in(text);
  ComplexElementField f;
  double re[3], im[3];
  // Nine numbers make one element, whatever the line breaks; reading ends at the first group that
  // is incomplete or not numeric, and empty text gives an empty list.
  while (in >> f.center.x >> f.center.y >> f.center.z >> re[0] >> im[0] >> re[1] >> im[1] >>
         re[2] >> im[2]) {
    for (int i = 0; i < 3; ++i) f.B[i] = {re[i], im[i]};
    fields.push_back(f);
  }
  return fields;
}

void write_complex_fields(const std::string& path, const std::vector<ComplexElementField>& fields) {
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(path) << complex_fields_text(fields);
}

std::vector<ComplexElementField> read_complex_fields(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_complex_fields(text.str());
}

}  // namespace vxtest
