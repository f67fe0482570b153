/*
 * Integrates one coil's vector potential along the conductors of another and adds the scaled
 * result to the inductance matrix that the field sources share. Coil pairs are walked in source
 * order; partial_sum handles one direction of a pair and is called again with the coils swapped
 * when the first direction gives nothing. The matrix must exist beforehand, and since its entries
 * are added to, their earlier contents count in the result.
 */
#include "source/coil/VX_COIL_Inductances.h"

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "matrix/dense/VX_DenseMatrix.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The J . A integrals of the elements of `of` with integration records in the field of
// `in`, each non-zero one written as a partial line; their sum.
double partial_sum(const VX_COIL& of, const VX_COIL& in, int from, int to) {
  double sum = 0.0;
  for (int k = 0; k < of.Count(); ++k) {
    const VX_COIL_Element& element = *of.Element(k);
    // A coil without any record ends with a sum of exactly 0, which makes the caller try the
    // swapped direction.
    if (!element.Integration()) continue;
    const double f = element.JdotAIntegral(&in);
    if (f == 0.0) continue;
    if (check_stream) {
      std::fprintf(check_stream, "*  Partial inductance from Ser. %d to Ser. %d coil %d = %15.5e\n",
                   from + 1, to + 1, k, f);
    }
    sum += f;
  }
  return sum;
}

// Whether an element of the coil carries an integration record (the conductors whose
// J . A is integrated).
bool integrated(const VX_COIL& coil) {
  for (int k = 0; k < coil.Count(); ++k) {
    if (coil.Element(k)->Integration()) return true;
  }
  return false;
}

}  // namespace

void calculate_COIL_inductances(VX_FieldSources& sources, double regionFactor, FILE* output) {
  VX_CHECK_MSG(sources.inductance, "inductance");
  StopWatch watch(nullptr);
  watch.Start();
  // Zeroed so that the count printed at the end does not include earlier calls.
  coil_flux_linkage_evaluations = 0;
  if (output) {
    std::fputs("\n ************ Inductance between COIL series ***************************\n",
               output);
  }
  const double factor = regionFactor;
  for (int i = 0; i < sources.Count(); ++i) {
    if (sources.Source(i)->typeCode != coil_source) continue;
    const auto& coilI = static_cast<const VX_COIL&>(*sources.Source(i));
    const int p = coilI.index;
    // Each unordered pair of coils is met once, so three coils give six pairs. Entry (p, q) is
    // written but not its mirror (q, p).
    for (int j = 0; j <= i; ++j) {
      if (sources.Source(j)->typeCode != coil_source) continue;
      const auto& coilJ = static_cast<const VX_COIL&>(*sources.Source(j));
      const int q = coilJ.index;
      const bool samePotential = coilI.PotentialNumber() == coilJ.PotentialNumber();
      // Coils of different potential numbers keep this 0: they still get a table line and add 0 to
      // the matrix.
      double sum = 0.0;
      if (samePotential && coilI.Count() > 0) sum = partial_sum(coilI, coilJ, p, q);
      // The later coil in the earlier one's field, else the other way round.
      if (i != j && sum == 0.0 && samePotential) sum = partial_sum(coilJ, coilI, q, p);
      if (output) {
        std::fprintf(output, "      Series No. %d -- No. %d : %15.5e (H) ***\n", p + 1, q + 1,
                     sum * factor);
      }
      (*sources.inductance)(p, q) += sum * factor;
      if (output && i == j && !integrated(coilI)) {
        std::fprintf(output,
                     "      (COIL SERIES_NO %d has no conductor with an integration card: RECT "
                     "or RACE with INGEGRAL 1, LOOP-, ARC-, GCE- or MESH- give one. Its own "
                     "field is left out of its inductance and flux linkage.)\n",
                     coilI.ID);
      }
    }
  }
  if (output) std::fputs("\n", output);
  const double seconds = watch.Stop();
  if (check_stream) {
    std::fprintf(check_stream,
                 "*** Time for Inductunce calculation  %15.5e (sec) , Evaluation points: %d ***\n",
                 seconds, coil_flux_linkage_evaluations);
  }
}
