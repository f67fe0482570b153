#pragma once

#include <memory>
#include <vector>

// The integration framework of the coil integrals (forces, flux linkages, arc and loop
// fields over an angle): an integrand of n values at a point of three coordinates,
// integrators over boxes, tensor Gauss rules, an adaptive one-dimensional rule on
// Patterson's nested formulae and a composite of the two. Arrays are sized when an
// integrator is made; Integrate allocates nothing. The result array is overwritten by
// every Integrate: a caller copies what it keeps.

// A vector-valued function of a point.
class VX_Integrand {
 public:
  explicit VX_Integrand(int count) : values(static_cast<size_t>(count)), count(count) {}
  virtual ~VX_Integrand() = default;
  // The n values at the point (three coordinates), left in the value array.
  virtual const double* Value(const double* point) = 0;

  std::vector<double> values;
  int dimension = 3;
  int count;
};

class VX_Integrator {
 public:
  explicit VX_Integrator(VX_Integrand* integrand)
      : integrand(integrand), count(integrand->count), result(static_cast<size_t>(count)) {}
  virtual ~VX_Integrator() = default;
  virtual const double* Evaluate(const double* point) { return integrand->Value(point); }
  // limits: (lower, upper) per coordinate of the rule.
  virtual const double* Integrate(const double* limits) = 0;

 protected:
  VX_Integrand* integrand;  // not owned
  int count;
  std::vector<double> result;
};

// The n-point Gauss-Legendre rule on [-1, 1], abscissae ascending, for n = 1 to
// gauss_max_points; false (nothing set) for other counts.
constexpr int gauss_max_points = 32;
bool gauss_rule(int n, const double** points, const double** weights);

// Tensor Gauss rule in x and y at the fixed third coordinate z; limits {x0, x1, y0, y1}.
class VX_Gauss2dIntegrator : public VX_Integrator {
 public:
  // nx, ny must have rules (1 to gauss_max_points).
  VX_Gauss2dIntegrator(VX_Integrand* integrand, int nx, int ny);
  const double* Integrate(const double* limits) override;

  double z = 0.0;

 private:
  int nx, ny;
  const double *ax, *wx, *ay, *wy;
};

// Tensor Gauss rule in three coordinates; limits {x0, x1, y0, y1, z0, z1}.
class VX_Gauss3dIntegrator : public VX_Integrator {
 public:
  VX_Gauss3dIntegrator(VX_Integrand* integrand, int nx, int ny, int nz);
  const double* Integrate(const double* limits) override;

 private:
  int nx, ny, nz;
  const double *ax, *wx, *ay, *wy, *az, *wz;
};

// Patterson's nested rules of 3, 7, ..., 255 points (levels 1 to 7) over [a, b]: each
// level reuses every value of the levels before it and stops at the first level whose
// estimate meets the criterion against the one before, or at the maximum level.
class VX_AdaptiveIntegrator : public VX_Integrator {
 public:
  // Convergence of one estimate against the previous one.
  class Criterion {
   public:
    virtual ~Criterion() = default;
    virtual bool Check(const double* previous, const double* current,
                       const double* largest) const = 0;
  };
  // Converged when |current_i - previous_i| <= |largest_i| tolerance for every i, the
  // estimates unscaled and largest the largest |f_i| met.
  class EachCriterion : public Criterion {
   public:
    EachCriterion(int count, double tolerance) : count(count), tolerance(tolerance) {}
    bool Check(const double* previous, const double* current, const double* largest) const override;

   private:
    int count;
    double tolerance;
  };

  // maxLevel 1 to patterson_max_level (0 or less integrates to 0).
  VX_AdaptiveIntegrator(VX_Integrand* integrand, int maxLevel,
                        std::unique_ptr<Criterion> criterion);
  // limits {a, b}.
  const double* Integrate(const double* limits) override;
  // The level of the last estimate of the last Integrate.
  int Level() const { return level; }

 private:
  int maxLevel;
  int level = 0;
  std::vector<double> previous, current, store, largest;
  std::unique_ptr<Criterion> criterion;
};

// Gauss in x and y, adaptive in z; limits {x0, x1, y0, y1, z0, z1}.
class VX_Gauss2dAdaptive1dIntegrator : public VX_AdaptiveIntegrator {
 public:
  VX_Gauss2dAdaptive1dIntegrator(VX_Integrand* integrand, int nx, int ny, int maxLevel,
                                 std::unique_ptr<Criterion> criterion);
  const double* Integrate(const double* limits) override;
  // The inner rule's integral over the kept x, y limits at z = point[0].
  const double* Evaluate(const double* point) override;

 private:
  const double* limits = nullptr;
  VX_Gauss2dIntegrator inner;
};

// The integrator of a coil element's division integrals: the Gauss rule of nx x ny x nz
// points when nz is not 0, else Gauss nx x ny over the section and the adaptive rule of
// at most maxLevel levels along the division, converged per component to tolerance.
std::unique_ptr<VX_Integrator> make_division_integrator(VX_Integrand* integrand, int nx, int ny,
                                                        int nz, int maxLevel, double tolerance);

// The abscissae and weights of Patterson's extensions of the 3-point Gauss rule, in the
// order the nested rules consume them: per level the weights of the old pairs (in the
// order of their evaluation), then abscissa and weight of each new pair (abscissae
// descending), then the weight of the centre. Levels 1 to 7 (3 to 255 points), 3 (2^7
// - 1) entries.
constexpr int patterson_max_level = 7;
constexpr int patterson_table_size = 381;
const double* patterson_table();

// Nested Patterson quadrature of the n values that callback(x, out, user) writes, over
// [a, b], converged when |current_i - previous_i| <= |current_i| tolerance for every i.
// work holds at least 131 n doubles. Writes the integral to result and returns the
// level of the last estimate (1 to patterson_max_level; the last level also when its
// rule did not converge).
int nested_patterson_quadrature(int n, void (*callback)(double x, double* out, void* user),
                                double a, double b, double tolerance, double* result, double* work,
                                void* user);
