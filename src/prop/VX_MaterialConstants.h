#pragma once

// Physical constants as the material code holds them. Every MU and EPS of a material
// card is relative and is stored multiplied by mu0 or eps0.
constexpr double mu0 = 1.2566370614359173e-6;      // H/m
constexpr double inverse_mu0 = 795774.7154594767;  // 1/mu0, m/H
constexpr double eps0 = 8.854187817e-12;           // F/m

// True when a relative permeability can be solved with: its size lies between 1e-12 and
// 1e12. Real materials lie far inside; a value beyond (1e-300, say) gives reluctivities
// whose element matrices and residual norms overflow into a field that is not a number.
inline bool relative_permeability_possible(double mu) {
  const double size = mu < 0.0 ? -mu : mu;
  return size >= 1e-12 && size <= 1e12;
}
