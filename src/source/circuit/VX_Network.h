#pragma once

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "io/xy_table.h"
#include "source/core/VX_SourceParts.h"

class VX_FieldSource;
class VX_FieldSources;
class VX_TextFile;
struct TIME_EVOLUTION;
namespace VX_EquationParser {
class UD;
}

// The kinds of network elements, by the type code of the element record.
enum NetworkElementType : int {
  network_resistor = 0,
  network_inductor = 1,
  network_capacitor = 2,
  network_fem = 3,        // a field source of the model
  network_vps = 4,        // voltage source
  network_cps = 5,        // current source
  network_nonlinear = 6,  // diode, user V(I) or table
  network_switch = 9,
  network_var_resistor = 10,
};

// Bits of an element's flags.
constexpr unsigned network_forced = 1u;           // current forced (CPS, VPS with SETI) or link
constexpr unsigned network_placed = 2u;           // placed in the tree or as a link
constexpr unsigned network_initial_current = 4u;  // SETI given

struct NetworkElement;

// A node of the network: its number on the cards and what the loop structure gives it.
struct NetworkNode {
  int group = 0;  // tree group of the spanning forest
  int ID = 0;     // NODE1 or NODE2 number of the cards
  int index = 0;
  // The elements that touch the node, while the structure is made.
  std::vector<NetworkElement*> incident;
  // The tree elements between the node and its root with their signs (element, +1 or
  // -1), as the spanning forest lists them: the element that reached the node first,
  // then those of the node it was reached from in reverse order.
  std::vector<std::pair<const NetworkElement*, int>> dependences;
};

// One entry of an element's loop list: the element lies in the fundamental loop of the
// independent element with this coefficient (+1 passed from NODE1 to NODE2).
struct NetworkLoopEntry {
  NetworkElement* independent;
  int coefficient;
};

// When a SWITCH is on: from each on time to its off time (s), repeated every CYCLE.
struct NetworkSwitchTiming {
  int NO_DATA = 0;
  std::vector<double> onTimes;
  std::vector<double> offTimes;
  double CYCLE = 0.0;
  int PHASE_OP = 0;
  int timeIdGiven = 0;
  int TIME_ID = 0;
  const TIME_EVOLUTION* timeEvolution = nullptr;  // bound from TIME_ID
};

// The voltage-current law of a nonlinear element.
class NonlinearNetworkElement {
 public:
  enum Kind { two_slope, diode, user_function, table };
  explicit NonlinearNetworkElement(Kind kind);
  ~NonlinearNetworkElement();

  // The element voltage V (source sense: the voltage the element adds along a loop in
  // its direction, a resistor of R ohms gives -R I) and dV/dI at the current I (A).
  void Characteristic(double I, double& V, double& dVdI);

  Kind kind;
  double p1 = 0.0;                                  // D1: the slope for I > 0 (ohm); D2: V0 (V)
  double p2 = 0.0;                                  // D1: the slope otherwise (ohm); D2: I0 (A)
  std::unique_ptr<VX_EquationParser::UD> function;  // EQ: V(I)
  const xy_table* xyTable = nullptr;                // TAB: owned by the network
  int interval = 1;                                 // TAB: the last interval used
};

// A two-terminal element between NODE1 and NODE2 (its direction is from NODE1 to
// NODE2) with the data of its kind and what the structure and the solution give it.
struct NetworkElement {
  int ID = 0;          // of the card
  int number = 0;      // position in reading order
  int loopIndex = -1;  // loop current carried as an unknown, -1 none
  NetworkNode* node1 = nullptr;
  NetworkNode* node2 = nullptr;
  // The tree elements through which its NODE2 and NODE1 ends were reached.
  NetworkElement* link2 = nullptr;
  NetworkElement* link1 = nullptr;
  std::vector<NetworkLoopEntry> loops;  // the loops through the element
  int type = network_resistor;
  double current = 0.0;          // A: SETI of a VPS, then the solution's
  double voltage = 0.0;          // V, source sense, from the solution
  double initialVoltage = 1e30;  // SETV; 1e30 not given
  unsigned flags = 0;
  // Kind data.
  double value = 0.0;                // R: resistance (ohm); L: inductance (H); C: capacitance (F)
  VX_FieldSource* source = nullptr;  // FEM (not owned)
  int TIME_ID = 0;                   // VPS, CPS, VR
  const TIME_EVOLUTION* timeEvolution = nullptr;  // bound from TIME_ID
  double onResistance = 0.0;                      // SWITCH
  double offResistance = 0.0;                     // SWITCH
  std::unique_ptr<NetworkSwitchTiming> timing;
  std::unique_ptr<NonlinearNetworkElement> nonlinear;
};

// A mutual inductance (M) or a transformer (TR) between two elements.
struct NetworkCoupling {
  double MUTUAL_INDUCTANCE = 0.0;
  NetworkElement* first = nullptr;
  NetworkElement* second = nullptr;
};

// A card of a two-terminal element: word, header, format and element type.
struct NetworkElementCard {
  const char* word;
  const char* header;
  const char* format;
  int type;
};

// The lumped network of the NETWORK block: elements between numbered nodes, solved by
// loop analysis. Every process reads, builds and solves the whole network alone (no
// communication), so every process gets the same currents. Owns its nodes, elements,
// couplings and tables; borrows the field sources of its FEM elements and the time
// functions.
class VX_Network : public VX_SourceNetwork {
 public:
  // Reads the NETWORK block after its NETWORK card, up to its END card. FEM elements
  // take their sources from `sources` and mark them as driven; an FEM element of a COIL
  // sets the container's coil-in-circuit flag, so that the coils' inductances are made
  // as for the coils of a circuit. A misspelt element word is skipped with a warning in
  // "check" and "stderr"; after END one warning per kind that the static solution gives
  // no voltage (L, C, VR, SWITCH, M, TR).
  void Read(VX_TextFile* input, VX_FieldSources& sources);
  // The element with the ID read last, or null.
  NetworkElement* Find(int id) const;
  // Binds the time functions of the VPS, CPS and VR elements and of the switches (0
  // none; an id without entry stops the job).
  void BindTimeEvolutions() override;
  // Builds the spanning forest, the fundamental loops and the loop indices and prints
  // the structure to `output` (when not null). An independent element whose loop does
  // not close stops the job.
  void MakeStructure(FILE* output);
  // The static solution at time t: every element's current and voltage. The FEM
  // elements take the resistances of their sources from `sources`. A nonlinear network
  // is iterated by Newton's method; one that has not converged after 100 passes stops
  // the job.
  void Solve(double t, const VX_FieldSources& sources) override;
  void VisitFemCurrents(const std::function<void(VX_FieldSource&, double)>& visit) const override;

  bool nonlinear = false;  // a D1, D2, EQ or TAB element was read
  int nodeCount = 0;
  int loopCount = 0;                                      // n, the loop currents of the solution
  int independentCount = 0;                               // CPS included
  std::vector<std::unique_ptr<NetworkNode>> nodes;        // in creation order
  std::vector<std::unique_ptr<NetworkElement>> elements;  // in reading order
  std::vector<NetworkElement*> independent;               // in reading order
  std::vector<NetworkCoupling> mutuals;
  std::vector<NetworkCoupling> transformers;
  // Every table read; a TABLE card replaces the tables that TAB cards look up (those
  // from tablesStart on) and keeps the earlier ones for the TAB elements that use them.
  std::vector<VX_XyTablePtr> tables;
  size_t tablesStart = 0;

 private:
  NetworkNode* Node(int id);
  void ReadElement(VX_TextFile* input, const NetworkElementCard& card, VX_FieldSources& sources);
  void ReadSwitchTiming(VX_TextFile* input, NetworkElement& element);
  void ReadTables(VX_TextFile* input);
  void Visit(NetworkNode* f, NetworkElement* parent);
  void PrintStructure(FILE* output) const;
};

// Reads the NETWORK card (in CARD_INPUT.line) and the block that follows into the
// container's network: the REGION_FACTOR (negative: card error, 0: 1) goes to the
// source scaling. A NETWORK in an analysis that is not static stops the job: only the
// static right-hand side solves the network.
void read_network_card(VX_FieldSources& sources, VX_TextFile* input);
