#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_Array.h"
#include "prop/VX_LinearProperty.h"

class VX_BH_Curves;
class ThinConductorProperty;
class VX_TextFile;

// A material of the input: its id and a flag byte whose bit 0 marks it for post
// output.
class VX_Property : public VX_IdObject {
 public:
  uint8_t flags = 0;
};

// A surface material (SMAT_ID) carried by mesh facets: surface impedance, gap or thin
// conductor. The base answers for no kind; the operations that only some kinds have
// fail a check on the others.
class VX_FaceProperty : public VX_Property {
 public:
  virtual void AttachBHCurve(double angularFrequency, VX_BH_Curves* curves);
  // 1 linear impedance, 2 nonlinear impedance, 3 gap, 4 thin conductor, else 0.
  virtual int Kind() const { return 0; }
  virtual bool IsSurfaceMaterial() const { return false; }
  virtual bool IsGap() const { return false; }
  virtual bool IsThinConductor() const { return false; }
  virtual bool IsImpedance() const { return false; }
  virtual bool IsConductor() const { return false; }
  virtual void ReadParameters(VX_TextFile*) {}
  virtual double Thickness() const;                                       // m
  virtual double Permeability() const;                                    // H/m
  virtual const VX_LinearProperty<double>* ConductivityProperty() const;  // S/m
  virtual ThinConductorProperty* AsThinConductor();
};

// Base of the surface-impedance kinds.
class VX_SurfaceImpedanceProperty : public VX_FaceProperty {
 public:
  VX_SurfaceImpedanceProperty(double sigma, double mu) : sigma(sigma), mu(mu) {}
  bool IsSurfaceMaterial() const override { return true; }
  bool IsImpedance() const override { return true; }
  bool IsConductor() const override { return true; }
  double Permeability() const override { return mu; }
  void SetAngularFrequency(double w) { angularFrequency = w; }

  double sigma;                   // S/m
  double mu;                      // MU x mu0 (H/m)
  double angularFrequency = 0.0;  // 1/s
};

// TYPE 1 with a linear surface impedance.
class VX_LinearImpedanceProperty : public VX_SurfaceImpedanceProperty {
 public:
  using VX_SurfaceImpedanceProperty::VX_SurfaceImpedanceProperty;
  int Kind() const override { return 1; }
};

// TYPE 11: the impedance of a polynomial field profile of order `order` over the skin
// depth sqrt(2 / (w sigma mu)).
class VX_PolinomialImpedanceProperty : public VX_SurfaceImpedanceProperty {
 public:
  VX_PolinomialImpedanceProperty(double sigma, double mu, double w, int order);
  int32_t order;
  double skinDepth;  // m
};

// TYPE 2: a thin magnetic gap.
class VX_GapProperty : public VX_FaceProperty {
 public:
  VX_GapProperty(double mu, double thick) : mu(mu), thick(thick) {}
  int Kind() const override { return 3; }
  bool IsSurfaceMaterial() const override { return true; }
  bool IsGap() const override { return true; }
  double Thickness() const override { return thick; }
  double Permeability() const override { return mu; }

  double mu;     // MU x mu0 (H/m)
  double thick;  // m
};

// TYPE 3: a conducting sheet.
class ThinConductorProperty : public VX_FaceProperty {
 public:
  ThinConductorProperty(double mu, std::unique_ptr<VX_LinearProperty<double>> conductivity,
                        double thick)
      : mu(mu), conductivity(std::move(conductivity)), thick(thick) {}
  int Kind() const override { return 4; }
  bool IsSurfaceMaterial() const override { return true; }
  bool IsThinConductor() const override { return true; }
  bool IsConductor() const override { return true; }
  double Thickness() const override { return thick; }
  const VX_LinearProperty<double>* ConductivityProperty() const override {
    return conductivity.get();
  }
  ThinConductorProperty* AsThinConductor() override { return this; }

  double mu;  // mu0
  std::unique_ptr<VX_LinearProperty<double>> conductivity;
  double thick;  // m
};

// A facet of a thin conductor: its index across all meshes of the mesh set, and per
// side (0, 1) the index of the solid of its mesh that has it as a face and that face's
// 0-based code in the solid's type (-1 for a side without a solid).
struct VX_ThinConductorElement {
  int32_t facet;
  int32_t solid[2];
  int32_t face[2];
};
