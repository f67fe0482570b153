#pragma once

#include "basic/VX_Check.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"

// The shape code of a referenced element, which picks its point set in the rule table.
inline int integration_shape_code(const VX_SolidRef& ref) { return ref.Type()->ShapeCode(); }
inline int integration_shape_code(const VX_FaceRef& ref) { return ref.Type()->ShapeCode(); }
inline int integration_shape_code(const VX_SolidFacetRef& ref) {
  return ref.Type()->ShapeCode();
}

// Walks the points of an element's rule and hands each to an integrand. The rule of an
// element is read from the current rule table each time an element is bound, so a rule
// set made current for a while applies to every element bound meanwhile.
template <class Ref>
class VX_ElementIntegrator {
 public:
  VX_ElementIntegrator() : ruleSet(default_integration_rules()) {}
  VX_ElementIntegrator(const VX_ElementIntegrator&) = delete;
  VX_ElementIntegrator& operator=(const VX_ElementIntegrator&) = delete;
  virtual ~VX_ElementIntegrator() = default;

  // Binds the element and the current rule of its shape. A shape without a rule (no
  // rules made yet) fails a consistency check.
  virtual void SetElement(const Ref& element) {
    ref = &element;
    rule = integration_rule_table[integration_shape_code(element)];
    VX_CHECK(rule != nullptr);
  }
  // Resets the accumulated result.
  virtual void Clear() = 0;
  // Called once after the last point.
  virtual void Finish() {}

  const Ref* ref = nullptr;
  // The default rule set when the integrator was built (not owned).
  const IntegrationRules* ruleSet;
  // The rule of the bound element (not owned).
  const GaussRule* rule = nullptr;
};

// An integrator over volume points (xi, eta, zeta).
template <class Ref>
class VX_3dElementIntegrator : public VX_ElementIntegrator<Ref> {
 public:
  // Adds the integrand at one point with its rule weight.
  virtual void AddPoint(double xi, double eta, double zeta, double weight) = 0;

  // Binds the element, clears, adds every rule point in order, finishes.
  void Integrate(const Ref& element) {
    this->SetElement(element);
    const GaussRule& points = *this->rule;
    this->Clear();
    for (int i = 0; i < points.count; ++i) {
      AddPoint(points.coordinates[0][i], points.coordinates[1][i], points.coordinates[2][i],
               points.weights[i]);
    }
    this->Finish();
  }
};

// An integrator over facet points (xi, eta).
template <class Ref>
class VX_2dElementIntegrator : public VX_ElementIntegrator<Ref> {
 public:
  // Adds the integrand at one point with its rule weight.
  virtual void AddPoint(double xi, double eta, double weight) = 0;

  // Binds the element, clears, adds every rule point in order, finishes.
  void Integrate(const Ref& element) {
    this->SetElement(element);
    const GaussRule& points = *this->rule;
    this->Clear();
    for (int i = 0; i < points.count; ++i)
      AddPoint(points.coordinates[0][i], points.coordinates[1][i], points.weights[i]);
    this->Finish();
  }
};
