#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class LaminatedCore;
class VX_PostField;
struct PostFileOut;
struct LOSS_PROPERTY;
class VX_MagneticProperty;

// The frequency (Hz) and exponents of the Steinmetz-type loss of method 1, from the card
// "* FREQUENCY * ALPHA * BETA * GAMMA *"; 0 until the card is read.
struct IronLossParameters {
  double frequency = 0.0;
  double alpha = 0.0;
  double beta = 0.0;
  double gamma = 0.0;
};

// What the iron-loss calculation of a run is asked to do.
struct VX_IronLossSettings {
  int method = 0;        // print IRON_LOSS: 1 on the largest |B|, 2 on the waveform of B
  int file = 0;          // file IRON_LOSS: densities per kg (1) or per m3 (2); 0 none
  int magnetic = 0;      // file MAGNETIC: every tracked step's B (1 in global axes)
  int postDataFile = 0;  // POST_DATA_FILE; 0: no files at all
  bool halfPeriod = false;  // AVERAGE negative: the window is half a period, then continued
  IronLossParameters parameters;
};

// The waveform state of B in a set of elements over the steps of one window: the last
// B, the largest |B|, the sum of the squared in-plane rates for the eddy part and per
// component the turning points of B for the hysteresis part. The turning points of
// each component are lists (most recent first) in one shared node buffer, so tracking
// allocates only when that buffer grows. B is given in the frame of each element's loss
// record.
class IronLossTracker {
 public:
  IronLossTracker(int elements, bool halfPeriod);

  // Before the element calls of a step: the first step of the second pass of a
  // half-period window continues each element's waveform from its first raw value.
  void BeginStep(bool secondPass);
  // Element k's B (T) at step s of the window (counted from 1), dt (s) after the
  // previous step. In the second pass of a half-period window the waveform continues
  // with the increments of the raw values negated.
  void Track(int k, const double* B, double dt, int s, bool secondPass);

  // The loss densities (W/kg) of element k over a window of N steps and T seconds with
  // the loss record's Ke and Kh. Method 2 traces its turning-point extremes of each
  // component (" %d %d %d  %.5e %.5e\n" with the id) to trace when not null.
  void Densities(int k, const VX_IronLossSettings& settings, double T, int N, double ke, double kh,
                 int id, FILE* trace, double* eddy, double* hysteresis) const;
  // Ready for the next window.
  void Reset();

  // Component c of element k's last tracked B.
  double Last(int c, int k) const { return last[static_cast<size_t>(c * n + k)]; }
  double LargestB(int k) const { return absBmax[static_cast<size_t>(k)]; }
  int TurningPoints(int component, int k) const {
    return counts[component][static_cast<size_t>(k)];
  }

 private:
  struct Node {
    double value;
    int32_t next;  // older node, -1 at the oldest
    int32_t unused;
  };
  void Push(int component, int k, double value);
  double Hysteresis(int component, int k, int id, FILE* trace) const;

  int n;
  bool halfPeriod;
  bool inSecondPass = false;
  std::vector<double> last;      // 3n, component-major
  std::vector<double> rawLast;   // 3n, half-period windows only
  std::vector<double> rawFirst;  // 3n, half-period windows only
  std::vector<double> absBmax;
  std::vector<double> eddySum;
  std::vector<int32_t> heads[3];
  std::vector<int32_t> counts[3];
  std::vector<int32_t> falling[3];  // 1 falling, 0 rising
  std::vector<Node> buffer[3];
  // The points of one component of one element, most recent first (Densities only).
  mutable std::vector<double> points;
};

// The iron loss of the elements of the own domain mesh whose magnetic model carries a
// loss record, over the steps of a window that the period averaging reads back: B at
// each element centre every step (laminated cores in their lamination frame, converted
// to the flux density in the iron; other models in the loss record's frame), then at
// the end of the window the eddy and hysteresis losses, their sums per material over
// all processes, the table "Total iron loss in regions" and the IRON_LOSS block.
// Borrows the field, whose vectors the caller binds before each step; the materials are
// the run's (current_properties). The BMAG blocks go to the run file "magnetic" (open
// already, the post calculation's), the IRON_LOSS block to the run file "iron_loss",
// which this object opens and closes (the combined file for POST_DATA_FILE 6 and 8).
class VX_IronLoss {
 public:
  VX_IronLoss(const VX_PostField& field, const VX_IronLossSettings& settings,
              const PostFileOut& out);
  VX_IronLoss(const VX_IronLoss&) = delete;
  VX_IronLoss& operator=(const VX_IronLoss&) = delete;
  ~VX_IronLoss();

  // Tracks B of the bound solution at window step s, dt seconds after the previous
  // step; writes the BMAG block of the step when file MAGNETIC is set.
  void TrackStep(int step, double time, double dt, int s, bool secondPass);
  // Collective: the losses of the window of N steps and T seconds, the table in
  // "output" and the IRON_LOSS block; the tracking then starts a new window.
  void Evaluate(int step, double time, double T, int N);

  // After Evaluate: per own solid (W; 0 without a loss record), and per solid material
  // over all processes, eddy losses then hysteresis losses (W).
  std::vector<double> eddyLoss;
  std::vector<double> hysteresisLoss;
  std::vector<double> regionLoss;

 private:
  // The loss record of element k's material (null without one) and its model.
  struct Entry {
    const LOSS_PROPERTY* loss = nullptr;
    const VX_MagneticProperty* model = nullptr;
    const LaminatedCore* core = nullptr;
    int material = -1;
  };
  void WriteBlock(int step, double time);
  FILE* IronLossStream() const;

  const VX_PostField& field;
  VX_IronLossSettings settings;
  // The post-file card the IRON_LOSS file is written by.
  const PostFileOut& out;
  std::vector<Entry> entries;
  IronLossTracker tracker;
  std::vector<double> values;  // the tracked B of the step, 3 per element
  int materials = 0;
  bool fileOpen = false;
};
