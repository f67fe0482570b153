#pragma once

#include <memory>
#include <vector>

#include "domain/VX_PoissonSolver.h"
#include "source/regional/VX_RegionalSource.h"

class VX_FieldSources;
class VX_TextFile;

// One region of a potential-driven coil: the elements of one material, fed with CURRENT
// amperes at the input surface S_MAT_ID_IN. Its current density is J = -grad phi, phi
// the solution of the Poisson problem of the region (Poisson solver on the region's
// elements, the input surface's nodes sharing one unknown, CURRENT on its right-hand
// side, the run's fixed planes held at 0), so the current leaves through the planes the
// boundary conditions fix.
class VX_PHICOIL_Region : public VX_SolidElementRegion, public VX_PoissonRegion {
 public:
  VX_PHICOIL_Region(VX_MagneticSolidProperty* material, int materialIndex)
      : VX_SolidElementRegion(material, materialIndex) {}

  double Current() const override { return current; }
  const std::vector<int>& Elements(int) const override { return elements; }
  // Builds and solves the region's Poisson problem (collective), traced in "check".
  void CalcPotentials() override;
  // J = -sum_k phi_k grad N_k at the point last evaluated in the element's metric, phi
  // from the solver's own mesh potentials (the check "pot" when the region has none).
  void PointCurrentDensity(const VX_MetricSolidRef& element, double* J) const override;

  int S_MAT_ID_IN = 0;
  std::unique_ptr<VX_PoissonSolver> solver;
  std::unique_ptr<VX_DomainVectors<double>> solution;
};

// A potential-driven coil (type code 5): regions whose current density is -grad phi.
// It has no time function and is never regularised (its current has no charge on the
// faces between elements).
class VX_PHICOIL : public VX_RegionalCurrentSource {
 public:
  VX_PHICOIL();
  using VX_RegionalCurrentSource::MakeRegularization;
  void MakeRegularization(const SourceAnalysis&) override {}
  bool CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta, double* J,
                      double* loss) override;
  // Stops the run, with every process, when a region's S_MAT_ID_IN names no facet of the
  // meshes, or gap facets only: its Poisson problem would have no input face and the coil
  // no current. A facet of the own domain's mesh on any process is enough. Collective;
  // made once the meshes are read, before any matrix.
  void RefuseMissingInputFaces(const VX_MeshSet& meshSet) const;

 private:
  std::unique_ptr<VX_SolidMetric<VX_MetricSolidRef>> pointMetric;  // made at first use
};

// The current density of a regional current source at a point of an element: J (A/m2,
// unit amplitude, uncorrected) of the first region of the element's material and the
// heat density |J|^2 / SIGMA (0 with SIGMA 0). False, with J and loss 0, when no region
// holds the element's material. metric (made by the caller for the mesh's largest
// element) is evaluated at the point.
bool regional_current_density(const VX_RegionalCurrentSource& source, const VX_SolidRef& element,
                              double xi, double eta, double zeta,
                              std::unique_ptr<VX_SolidMetric<VX_MetricSolidRef>>& metric, double* J,
                              double* loss);

// The keyword line of a coil card in CARD_INPUT.line, "KEYWORD SERIES_NO COUNT IN_ROTOR":
// writes the title and the line to "check", sets the source's ID and IN_ROTOR, clears its
// conductor flag and returns the count of region lines that follow. SERIES_NO or COUNT
// below 1 or IN_ROTOR not 0 or 1 is a card error.
int read_coil_card_head(VX_FieldSource& source, VX_TextFile* input, const char* title);

// Reads a PHICOIL card (already in CARD_INPUT.line) and its region lines into a new
// source of the container.
void read_phicoil_card(VX_FieldSources& sources, VX_TextFile* input);
