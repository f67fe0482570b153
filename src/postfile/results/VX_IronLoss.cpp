/*
 * Computes eddy-current and hysteresis losses in solids from the flux density at their centres,
 * followed over a window of time steps. VX_IronLoss::TrackStep evaluates B, turns it into the
 * material's frame and hands it to IronLossTracker, which keeps only running sums, maxima and
 * turning points instead of the whole waveform. Evaluate turns that state into watts per element,
 * adds them up per material over the processes, prints the table, writes the result block and
 * resets the tracker. The steps of a window must therefore all be tracked, in order and starting
 * at s = 1, before Evaluate is called.
 */
#include "postfile/results/VX_IronLoss.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_ResultWriter.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// 2 pi^2: the mean square rate of a sinusoid of amplitude Bm and frequency f is
// 2 pi^2 f^2 Bm^2, so the eddy sum over this constant gives Ke f^2 Bm^2.
constexpr double two_pi_squared = 19.739208802178716;

// The BMAG element block of a tracked step and the IRON_LOSS block of a window.
const PostResult tracked_bmag = {
    "BMAG", 30, 0, 3, 0, 4, 0, "ELEMENT - BX, BY, BZ, |B|", 4, nullptr, 0};
const PostResult iron_loss_result = {"IRON_LOSS", 190, 0, 19, 0, 4, 0,
                                     "IRON_LOSS - Q-J, Q-H, DENS(Q-J), DENS(Q-H)", 4, nullptr,
                                     0};

// For these types the results share one combined file, so the callers bracket each block with
// BeginStep and EndStep and do not open a file of their own.
bool single_file_type(int postDataFile) { return postDataFile == 6 || postDataFile == 8; }

void star_line(FILE* out) {
  for (int k = 0; k < 92; ++k) std::fputc('*', out);
  std::fputc('\n', out);
}

size_t at(int k) { return static_cast<size_t>(k); }

}  // namespace

// A head of -1 marks an empty list. The raw arrays stay empty unless the window is half a period,
// so they may be indexed only when halfPeriod is set.
IronLossTracker::IronLossTracker(int elements, bool halfPeriod_)
    : n(elements), halfPeriod(halfPeriod_) {
  VX_CHECK(n >= 0);
  const size_t size = at(n);
  last.assign(3 * size, 0.0);
  if (halfPeriod) {
    rawLast.assign(3 * size, 0.0);
    rawFirst.assign(3 * size, 0.0);
  }
  absBmax.assign(size, 0.0);
  eddySum.assign(size, 0.0);
  for (int c = 0; c < 3; ++c) {
    heads[c].assign(size, -1);
    counts[c].assign(size, 0);
    falling[c].assign(size, 0);
  }
}

// Takes effect once per window, until Reset clears the flag. It has to run before the step's Track
// calls, because they subtract the new B from rawLast.
void IronLossTracker::BeginStep(bool secondPass) {
  if (!halfPeriod || !secondPass || inSecondPass) return;
  // The second pass reads the window again from its first step: the increments are
  // taken against the raw values from there on.
  inSecondPass = true;
  rawLast = rawFirst;
}

// Appends the point and makes it the list's head, with the former head as its older neighbour.
// Links are indices rather than pointers, so they stay valid when the vector reallocates; the
// check keeps them within int32_t.
void IronLossTracker::Push(int component, int k, double value) {
  std::vector<Node>& nodes = buffer[component];
  VX_CHECK(nodes.size() < static_cast<size_t>(INT32_MAX));
  nodes.push_back(Node{value, heads[component][at(k)], 0});
  heads[component][at(k)] = static_cast<int32_t>(nodes.size() - 1);
  ++counts[component][at(k)];
}

// Updates the element's maximum, rate sum and turning points from one new value, comparing it with
// the previous one in last. The count s has to run on through the second pass, since s = 1 starts
// the lists afresh.
void IronLossTracker::Track(int k, const double* B, double dt, int s, bool secondPass) {
  VX_CHECK(k >= 0 && k < n && s >= 1);
  const size_t nn = at(n);
  double used[3];
  for (int c = 0; c < 3; ++c) {
    const size_t i = at(c) * nn + at(k);
    used[c] = B[c];
    if (!halfPeriod) continue;
    // Raw values 1, 3, 5 leave last at 5 and rawFirst at 1. Read again, they give 5 + (1 - 1) = 5,
    // then 5 + (1 - 3) = 3, then 3 + (3 - 5) = 1, so the waveform runs back without a jump.
    if (secondPass) used[c] = last[i] + (rawLast[i] - B[c]);
    rawLast[i] = B[c];
    if (s == 1) rawFirst[i] = B[c];
  }
  const double magnitude = std::sqrt(used[0] * used[0] + used[1] * used[1] + used[2] * used[2]);
  absBmax[at(k)] = std::max(absBmax[at(k)], magnitude);
  if (s == 1) {
    for (int c = 0; c < 3; ++c) {
      heads[c][at(k)] = -1;
      counts[c][at(k)] = 0;
      Push(c, k, used[c]);
      falling[c][at(k)] = 0;
    }
  } else {
    const double dx = used[0] - last[at(k)];
    const double dy = used[1] - last[nn + at(k)];
    // Only the first two components count towards the eddy part. A step without a positive dt has
    // no rate and adds nothing.
    if (dt > 0.0) eddySum[at(k)] += (dx * dx + dy * dy) / (dt * dt);
    for (int c = 0; c < 3; ++c) {
      const double previous = last[at(c) * nn + at(k)];
      int32_t& direction = falling[c][at(k)];
      if (used[c] > previous) {
        // When the direction flips, the previous value was the turning point. At step 2 that value
        // is the first one, which step 1 has already pushed. Equal values leave the direction
        // alone, so the peak of 0, 1, 1, 0 is stored once.
        if (direction == 1 && s != 2) Push(c, k, previous);
        direction = 0;
      } else if (used[c] < previous) {
        if (direction == 0 && s != 2) Push(c, k, previous);
        direction = 1;
      }
    }
  }
  // Stored last, because the rates and the turning points above still need the previous step's
  // values.
  for (int c = 0; c < 3; ++c) last[at(c) * nn + at(k)] = used[c];
}

// Returns the sum of squared half-swings of the major loop and the minor loops, in tesla squared.
// The waveform 0, 1, 0, -1, 0 has the points -1, 1, 0 (most recent first); the 0 is dropped and
// the result is 0.25 * 2 * 2 = 1, the amplitude squared. The points vector is shared scratch
// space, so calls on one tracker must not overlap.
double IronLossTracker::Hysteresis(int component, int k, int id, FILE* trace) const {
  points.clear();
  for (int32_t node = heads[component][at(k)]; node >= 0;
       node = buffer[component][at(node)].next) {
    points.push_back(buffer[component][at(node)].value);
  }
  int c = static_cast<int>(points.size());
  if (c % 2 == 1) {
    // The oldest point is the value of the first step, not a turning point.
    --c;
  } else if (c > 0) {
    // A window that ends beyond its first value on the same side closes the loop there.
    const double oldest = points[at(c - 1)];
    const double lastB = last[at(component) * at(n) + at(k)];
    // For the values 0.2, -1, 0.8 the points are -1 and 0.2. The window ends at 0.8, above 0.2, so
    // 0.8 takes its place and the swing is 1.8 instead of 1.2.
    if ((oldest > 0.0 && lastB > oldest) || (oldest < 0.0 && lastB < oldest)) {
      points[at(c - 1)] = lastB;
    }
  }
  // A waveform that only rises or only falls has just its first value as a point, and so no loop.
  if (c == 0) return 0.0;
  const auto range = std::minmax_element(points.begin(), points.begin() + c);
  const double Bmin = *range.first, Bmax = *range.second;
  double sum = 0.25 * (Bmax - Bmin) * (Bmax - Bmin);
  if (trace) std::fprintf(trace, " %d %d %d  %.5e %.5e\n", id, component, c, Bmax, Bmin);
  // Minor loops: pairs of turning points between the extremes, from the most recent.
  int j = 0;
  double previous = points[0];
  for (int i = 0; i < c; ++i) {
    const double v = points[at(i)];
    // The exact comparison works because both extremes are copies of entries in the list. Reaching
    // an extreme discards a point still waiting for its partner. For the points 1, 0.2, 0.5, -1
    // the pair 0.2 and 0.5 adds 0.25 * 0.3 * 0.3 = 0.0225 to the major loop's 1.
    if (v == Bmax || v == Bmin) {
      if (j % 2 == 1) --j;
    } else {
      ++j;
      if (j % 2 == 0) sum += 0.25 * (v - previous) * (v - previous);
    }
    previous = v;
  }
  // A point left over at the old end is paired with the most recent one, across the ends of the
  // window. For 0.5, 1, -1, 0.3 this pairs 0.3 with 0.5 and adds 0.01.
  if (j % 2 == 1) sum += 0.25 * (points[at(c - 1)] - points[0]) * (points[at(c - 1)] - points[0]);
  return sum;
}

// N and T must cover exactly the tracked steps, as the sums are divided by them: N - 1 gives the
// mean square rate, and 1 / T makes the loop sum of one window a rate per second.
void IronLossTracker::Densities(int k, const VX_IronLossSettings& settings, double T, int N,
                                double ke, double kh, int id, FILE* trace, double* eddy,
                                double* hysteresis) const {
  VX_CHECK(k >= 0 && k < n);
  if (settings.method == 2) {
    // N steps give N - 1 differences; a window of one step has no rate.
    *eddy = N > 1 ? eddySum[at(k)] / (N - 1) * ke / two_pi_squared : 0.0;
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) sum += Hysteresis(c, k, id, trace);
    *hysteresis = T > 0.0 ? sum / T * kh : 0.0;
    return;
  }
  // Any method other than 2 uses only the largest magnitude. With frequency 50, alpha 2, beta 2
  // and Bmax 1.5 the eddy density is ke * 2500 * 2.25 = 5625 ke.
  const IronLossParameters& p = settings.parameters;
  const double Bmax = absBmax[at(k)];
  if (trace) std::fprintf(trace, " %d  %.5e\n", id, Bmax);
  *eddy = ke * std::pow(p.frequency, p.alpha) * std::pow(Bmax, p.beta);
  *hysteresis = kh * p.frequency * std::pow(Bmax, p.gamma);
}

// The node buffers keep their capacity for the next window. The last and raw values are left as
// they are, since step 1 of a first pass overwrites them before they are read.
void IronLossTracker::Reset() {
  std::fill(absBmax.begin(), absBmax.end(), 0.0);
  std::fill(eddySum.begin(), eddySum.end(), 0.0);
  for (int c = 0; c < 3; ++c) {
    std::fill(heads[c].begin(), heads[c].end(), -1);
    std::fill(counts[c].begin(), counts[c].end(), 0);
    std::fill(falling[c].begin(), falling[c].end(), 0);
    buffer[c].clear();
  }
  inSecondPass = false;
}

// Holds field and out by reference and keeps raw pointers into the current properties, so all of
// these must outlive the object. Entries are indexed like the mesh's solids; a solid without a
// loss record keeps a null loss, which the later loops use to skip it.
VX_IronLoss::VX_IronLoss(const VX_PostField& field_, const VX_IronLossSettings& settings_,
                         const PostFileOut& out)
    : field(field_),
      settings(settings_),
      out(out),
      tracker(field_.meshSet && field_.meshSet->OwnMesh()
                  ? field_.meshSet->OwnMesh()->solids->Count()
                  : 0,
              settings_.halfPeriod) {
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  materials =
      current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
  if (mesh && materials > 0) {
    const VX_SolidElementArray& solids = *mesh->solids;
    entries.resize(at(solids.Count()));
    for (int k = 0; k < solids.Count(); ++k) {
      const int index = solid_material_index(solids, solids[k]);
      if (index < 0) continue;
      const VX_MagneticProperty* model = (*current_properties->solids)[index]->model.get();
      if (!model || !model->loss) continue;
      Entry& e = entries[at(k)];
      e.loss = model->loss.get();
      e.model = model;
      e.material = index;
      if (model->kind == laminated_model) e.core = dynamic_cast<const LaminatedCore*>(model);
    }
  }
  values.assign(3 * entries.size(), 0.0);
  eddyLoss.assign(entries.size(), 0.0);
  hysteresisLoss.assign(entries.size(), 0.0);
  regionLoss.assign(2 * at(materials), 0.0);
  if (settings.postDataFile != 0 && settings.file != 0 &&
      !single_file_type(settings.postDataFile)) {
    VX_CHECK(ffile_iron_loss);
    open_post_file(ffile_iron_loss, out);
    fileOpen = true;
  }
}

// The flag is set only if the constructor opened the file, so a combined file is left open here.
VX_IronLoss::~VX_IronLoss() {
  if (fileOpen) ffile_iron_loss = static_cast<VX_TextFile*>(close_post_file(ffile_iron_loss, out));
}

// A null result means that no IRON_LOSS block is written.
FILE* VX_IronLoss::IronLossStream() const {
  if (settings.postDataFile == 0 || settings.file == 0) return nullptr;
  if (single_file_type(settings.postDataFile)) return ffile_post ? ffile_post->Stream() : nullptr;
  return fileOpen ? ffile_iron_loss->Stream() : nullptr;
}

// The BMAG block is written while the elements are tracked, and it shows the tracked values. In a
// second pass these are the continued waveform, not the B that was read.
void VX_IronLoss::TrackStep(int step, double time, double dt, int s, bool secondPass) {
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  tracker.BeginStep(secondPass);
  const bool writeB = settings.postDataFile != 0 && settings.magnetic != 0 && ffile_magnetic;
  FILE* magnetic = writeB ? ffile_magnetic->Stream() : nullptr;
  const bool single = single_file_type(settings.postDataFile);
  if (magnetic && single) post_file_type->BeginStep(magnetic, step, time);
  std::unique_ptr<VX_ResultWriter> writer;
  if (magnetic) {
    writer = std::make_unique<VX_ResultWriter>(magnetic, step, time, tracked_bmag,
                                               post_file_type.get(), out);
    writer->BeginElements(true);
  }
  if (mesh && !entries.empty()) {
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    for (int k = 0; k < solids.Count(); ++k) {
      const Entry& e = entries[at(k)];
      if (!e.loss) continue;
      // One element object and its metric serve all solids, so the index and the binding must be
      // renewed before B is evaluated.
      element.index = k;
      element.BindMetric();
      const double* centre = element.Type()->centre;
      double B[3], b[3];
      field.B_at_a_local_point(element, centre[0], centre[1], centre[2], B);
      VX_ElementPoint point;
      point.element = &element;
      point.xi = centre[0];
      point.eta = centre[1];
      point.zeta = centre[2];
      VX_3dVector axes[3];
      if (e.core) {
        e.core->Axes(B, point, axes, b);
        // Without in-plane flux there is nothing to scale, and the solve is skipped.
        const double inPlane = std::sqrt(b[0] * b[0] + b[1] * b[1]);
        if (inPlane > 0.0) {
          double nu = 0.0, dnu = 0.0, nu_n = 0.0, nu_t = 0.0;
          e.core->SolveFluxDensity(inPlane, b[2], nu, dnu, nu_n, nu_t);
          // The sheets carry the in-plane flux beside the gaps at the same H.
          const double ratio = nu_t / nu;
          b[0] *= ratio;
          b[1] *= ratio;
        }
      } else if (e.loss->coordinate) {
        MaterialFrame(e.loss->coordinate, point).ToLocal(B, b);
      } else {
        std::copy(B, B + 3, b);
      }
      tracker.Track(k, b, dt, s, secondPass);
      double* tracked = &values[3 * at(k)];
      for (int c = 0; c < 3; ++c) tracked[c] = tracker.Last(c, k);
      if (!writer) continue;
      double line[4];
      // Value 1 turns the tracked vector back into global axes; any other nonzero value writes it
      // in the frame it was tracked in. For laminated cores both forms hold the scaled in-plane
      // flux density.
      if (settings.magnetic == 1) {
        if (e.core) {
          const VX_3dVector g =
              tracked[0] * axes[0] + tracked[1] * axes[1] + tracked[2] * axes[2];
          line[0] = g.x, line[1] = g.y, line[2] = g.z;
        } else if (e.loss->coordinate) {
          MaterialFrame(e.loss->coordinate, point).ToGlobal(tracked, line);
        } else {
          std::copy(tracked, tracked + 3, line);
        }
      } else {
        std::copy(tracked, tracked + 3, line);
      }
      line[3] = std::sqrt(line[0] * line[0] + line[1] * line[1] + line[2] * line[2]);
      writer->Element(solids[k].id, line, element.Type()->num_nodes);
    }
  }
  if (writer) {
    writer->EndElements();
    writer->Finish(false);
    if (single) post_file_type->EndStep(magnetic);
    std::fflush(magnetic);
  }
}

// Every process must call this, even one without lossy elements, because the sums are gathered
// from all of them. The loss vectors stay readable until the next call overwrites them.
void VX_IronLoss::Evaluate(int step, double time, double T, int N) {
  FILE* check = ffile_check ? ffile_check->Stream() : nullptr;
  if (check) {
    std::fputs(settings.method == 2 ? "*** Elem No. No. No. of MinMax Bmax Bmin\n"
                                    : "*** Elem No. absBmax\n",
               check);
  }
  std::vector<double> local(2 * at(materials), 0.0);
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  std::vector<double> densities(2 * entries.size(), 0.0);
  for (size_t k = 0; k < entries.size(); ++k) {
    eddyLoss[k] = hysteresisLoss[k] = 0.0;
    const Entry& e = entries[k];
    if (!e.loss) continue;
    const VX_SolidElement& solid = (*mesh->solids)[static_cast<int>(k)];
    double eddy = 0.0, hysteresis = 0.0;
    tracker.Densities(static_cast<int>(k), settings, T, N, e.loss->ke, e.loss->kh, solid.id, check,
                      &eddy, &hysteresis);
    // The volume of a laminated core includes the gaps, so only the packing fraction of it counts.
    // At 2 W/kg, packing 0.95, 1e-6 m3 and 7650 kg/m3 the mass is 0.00765 kg and the loss 0.014535
    // W.
    const double packing = e.core ? e.core->packing : 1.0;
    const double mass = solid.volume * e.loss->massDensity;
    eddyLoss[k] = eddy * packing * mass;
    hysteresisLoss[k] = hysteresis * packing * mass;
    local[at(e.material)] += eddyLoss[k];
    local[at(materials + e.material)] += hysteresisLoss[k];
  }
  if (check) std::fflush(check);
  // The region sums over all processes, added in rank order.
  const std::vector<double> all = mpi_allgather_doubles(local);
  std::fill(regionLoss.begin(), regionLoss.end(), 0.0);
  // Each process contributes a chunk of equal length, eddy losses first and then hysteresis
  // losses, so the material count must be the same everywhere. With two materials, all[6] is rank
  // 1's hysteresis loss of material 0 and goes to regionLoss[2].
  for (size_t r = 0; local.size() > 0 && r < all.size(); r += local.size()) {
    for (size_t i = 0; i < local.size(); ++i) regionLoss[i] += all[r + i];
  }
  FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr;
  if (settings.method != 0 && output) {
    std::fputs("\n\n", output);
    star_line(output);
    std::fputs(
        "***      Total iron loss  in regions                                  "
        "**********************\n",
        output);
    star_line(output);
    std::fputs("        MAT No.       Q_current (W)       Q_hysteresis (W)\n", output);
    double eddyTotal = 0.0, hysteresisTotal = 0.0;
    for (int m = 0; m < materials; ++m) {
      const VX_MagneticSolidProperty* material = (*current_properties->solids)[m];
      // Materials without a loss record get no row; their sums are 0, so the totals are still
      // complete.
      if (!material->model || !material->model->loss) continue;
      std::fprintf(output, "         %4d      %11.4e      %11.4e\n", material->id,
                   regionLoss[at(m)], regionLoss[at(materials + m)]);
      eddyTotal += regionLoss[at(m)];
      hysteresisTotal += regionLoss[at(materials + m)];
    }
    std::fprintf(output, "        Total      %11.4e      %11.4e\n\n", eddyTotal, hysteresisTotal);
    std::fflush(output);
  }
  WriteBlock(step, time);
  // The next step tracked after this must be s = 1 of a new window.
  tracker.Reset();
}

// Uses the losses that Evaluate has just stored, not the tracker.
void VX_IronLoss::WriteBlock(int step, double time) {
  FILE* stream = IronLossStream();
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  if (!stream) return;
  const bool single = single_file_type(settings.postDataFile);
  if (single) post_file_type->BeginStep(stream, step, time);
  VX_ResultWriter writer(stream, step, time, iron_loss_result, post_file_type.get(), out);
  writer.BeginElements(true);
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    if (!e.loss) continue;
    const VX_SolidElement& solid = (*mesh->solids)[static_cast<int>(k)];
    // Per kilogram for file IRON_LOSS 1, per cubic metre for 2.
    const double per =
        settings.file == 1 ? solid.volume * e.loss->massDensity : solid.volume;
    const double line[4] = {eddyLoss[k] / per, eddyLoss[k], hysteresisLoss[k] / per,
                            hysteresisLoss[k]};
    writer.Element(solid.id, line, VX_SolidElementType::Registry(solid.typeIndex)->num_nodes);
  }
  writer.EndElements();
  writer.Finish(false);
  if (single) post_file_type->EndStep(stream);
  std::fflush(stream);
}
