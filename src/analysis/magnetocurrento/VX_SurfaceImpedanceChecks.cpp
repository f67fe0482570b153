/*
 * Walks the face materials once and sorts the surface impedances by their dynamic type: a
 * nonlinear one ends the run, a linear one in a transient run gets a warning, and a layered one
 * passes.
 */
#include "analysis/magnetocurrento/VX_SurfaceImpedanceChecks.h"

#include <cstdio>
#include <string>

#include "basic/VX_Error.h"
#include "prop/VX_NonlinearImpedanceProperty.h"
#include "prop/VX_PropertiesSet.h"

void check_surface_impedances(const VX_PropertiesSet* properties, bool ac) {
  if (!properties || !properties->faces) return;
  const VX_FaceProperties& faces = *properties->faces;
  for (int i = 0; i < faces.Count(); ++i) {
    const VX_FaceProperty* face = faces[i];
    if (!face || !face->IsImpedance()) continue;
    const std::string id = std::to_string(face->id);
    // Tested before ac is looked at, so a nonlinear impedance stops both kinds of analysis.
    if (const auto* nonlinear = dynamic_cast<const VX_NonlinearImpedanceProperty*>(face)) {
      stop_run_together(1, StopLog::errors_and_check,
                        "**** SMAT_ID " + id + " is a nonlinear surface impedance (IMP_TYPE " +
                            std::to_string(nonlinear->impType) +
                            "): its card gives no B-H curve and no parameters, so its "
                            "conductor would be missing. Job stops. ****\n");
    }
    const bool layered = dynamic_cast<const VX_PolinomialImpedanceProperty*>(face) != nullptr;
    // The loop goes on after a warning, so a run with several linear impedances names each of
    // them.
    if (!ac && !layered) {
      const std::string warning =
          "**** Warning: SMAT_ID " + id +
          " is a surface impedance of TYPE 1, which adds nothing to a transient analysis: "
          "its conductor is left out (TYPE 11 is the transient form). ****\n";
      for (FILE* stream : {check_stream, stderr_stream}) {
        // Either stream may be null, and is then passed over.
        if (stream) std::fputs(warning.c_str(), stream);
      }
    }
  }
}
