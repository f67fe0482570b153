#pragma once

// Physical constants as the material code holds them. Every MU and EPS of a material
// card is relative and is stored multiplied by mu0 or eps0.
constexpr double mu0 = 1.2566370614359173e-6;      // H/m
constexpr double inverse_mu0 = 795774.7154594767;  // 1/mu0, m/H
constexpr double eps0 = 8.854187817e-12;           // F/m

// Stops the job because the reader or model that a card asks for is not built yet:
// writes "**** <what> is not available yet. Job stops. ****\n" to "stderr" and "check"
// and stops with code 1.
[[noreturn]] void stop_missing_material_part(const char* what);
