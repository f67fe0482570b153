/*
 * Turns the cards of a NETWORK block into linked nodes, elements, couplings and tables, and
 * evaluates the voltage-current laws of the nonlinear elements. read_network_card takes the
 * REGION_FACTOR, creates the network and hands over to Read, which sorts the cards by their first
 * word and passes element cards to ReadElement. The readers share one line buffer,
 * CARD_INPUT.line, so values must be taken from it before the next card is read. M, TR, SETV, SETI
 * and TAB look up what they name at once, so that element or table must come earlier in the block.
 * TIME_IDs stay plain numbers until BindTimeEvolutions turns them into pointers.
 */
#include "source/circuit/VX_Network.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "parser/VX_EquationParser.h"
#include "source/core/VX_DefinitionCards.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"

namespace {

// Does nothing while no check stream is open, so callers need no test of their own.
void check_text(const char* text) {
  if (check_stream) std::fputs(text, check_stream);
}

[[noreturn]] void element_not_found(int id) {
  stop_runf(1, StopLog::errors, "*** Network element ID=%d cannot be found. Job is stopped.\n", id);
}

// A warning of the NETWORK block, to "check" and "stderr".
void network_warning(const std::string& text) {
  check_text(text.c_str());
  std::fputs(text.c_str(), error_log());
}

// D1, D2, EQ and TAB share one element type, and ReadElement tells them apart by the word: a new
// nonlinear word needs a row here and a branch there. The format goes to echo_card, while
// ReadElement scans the line with formats of its own, so the two must agree.
const NetworkElementCard element_cards[] = {
    {"R", "*R   * ID * NODE1 * NODE2 * RESISTANCE *\n", "%s %d %d %d %lf", network_resistor},
    {"SWITCH", "*SWITCH  * ID * NODE1 * NODE2 * ON_RES * OFF_RES *\n", "%s %d %d %d %lf %lf",
     network_switch},
    {"VR", "*VR   * ID * NODE1 * NODE2 * TIME_ID *\n", "%s %d %d %d %d", network_var_resistor},
    {"L", "*L   * ID * NODE1 * NODE2 * INDUCTANCE *\n", "%s %d %d %d %lf", network_inductor},
    {"C", "*C   * ID * NODE1 * NODE2 * CAPACITANCE *\n", "%s %d %d %d %lf", network_capacitor},
    {"FEM", "*FEM * ID * NODE1 * NODE2 * SERIED_ID *\n", "%s %d %d %d %d", network_fem},
    {"VPS", "*VPS * ID * NODE1 * NODE2 * TIME_ID *\n", "%s %d %d %d %d", network_vps},
    {"CPS", "*CPS * ID * NODE1 * NODE2 * TIME_ID *\n", "%s %d %d %d %d", network_cps},
    {"D1", "*DIODE  * ID * NODE1 * NODE2 *  V0   *   I0  *\n", "%s %d %d %d %lf %lf",
     network_nonlinear},
    {"D2", "*DIODE  * ID * NODE1 * NODE2 *  V0   *   I0  *\n", "%s %d %d %d %lf %lf",
     network_nonlinear},
    {"EQ", "*EQ  * ID * NODE1 * NODE2 *\n", "%s %d %d %d", network_nonlinear},
    {"TAB", "*TAB  * ID * NODE1 * NODE2 * TABLE_ID *\n", "%s %d %d %d %d", network_nonlinear},
};

// Null means that the word is no two-terminal element; Read then tries M, TR, SETV, SETI and TABLE
// before it warns.
const NetworkElementCard* find_element_card(const char* word) {
  for (const NetworkElementCard& card : element_cards) {
    if (keyword_equal(word, card.word)) return &card;
  }
  return nullptr;
}

}  // namespace

NonlinearNetworkElement::NonlinearNetworkElement(Kind kind) : kind(kind) {}

// Defined here, where the parser header makes UD a complete type: the class header
// forward-declares it, and the unique_ptr member cannot delete an incomplete type.
NonlinearNetworkElement::~NonlinearNetworkElement() = default;

// Solve negates dVdI to get the differential resistance for its matrix, so a law whose voltage
// drop grows with the current must return a negative dVdI. The EQ and TAB branches pass on the
// value and slope they get without a change of sign.
void NonlinearNetworkElement::Characteristic(double I, double& V, double& dVdI) {
  switch (kind) {
    case two_slope: {
      // A current of exactly 0 takes p2. With p1 = 2 and p2 = 5, I = 3 gives V = -6 and slope -2,
      // while I = -1 gives V = 5 and slope -5.
      const double slope = I > 0.0 ? p1 : p2;
      V = -slope * I;
      dVdI = -slope;
      return;
    }
    case diode: {
      const double V0 = p1, I0 = p2;
      // The logarithm has its pole at I = -I0, and a Newton step may land beyond it. The law
      // therefore changes to its tangent at c, where I + I0 is still 0.01 I0; value and slope
      // agree there. With V0 = 0.5 and I0 = 1 the tangent has slope -50, and I = -2 gives V of
      // about 52.8.
      const double c = -0.99 * I0;
      if (I > c) {
        // ln((I + I0)/I0), accurate also where I is far below I0.
        V = -V0 * std::log1p(I / I0);
        dVdI = -V0 / (I + I0);
      } else {
        // Below c the tangent at c continues, so that V stays finite.
        V = -V0 * ((I - c) / (I0 + c) + std::log((I0 + c) / I0));
        dVdI = -V0 / (I0 + c);
      }
      return;
    }
    case user_function:
      V = function->Evaluate(&I, nullptr, nullptr, nullptr, "I", &dVdI);
      return;
    case table:
      V = xy_table_value(xyTable, interval, I, &dVdI);
      return;
  }
}

// Returns the node with this number and creates it on first use. The vector holds pointers, so
// node addresses kept in the elements stay valid when it grows.
NetworkNode* VX_Network::Node(int id) {
  for (const auto& node : nodes) {
    if (node->ID == id) return node.get();
  }
  nodes.push_back(std::make_unique<NetworkNode>());
  nodes.back()->ID = id;
  nodeCount = static_cast<int>(nodes.size());
  return nodes.back().get();
}

// Searches from the back because duplicate IDs are not rejected on reading: a SETV, SETI, M or TR
// card refers to the latest element with that ID read so far.
NetworkElement* VX_Network::Find(int id) const {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if ((*it)->ID == id) return it->get();
  }
  return nullptr;
}

void VX_Network::Read(VX_TextFile* input, VX_FieldSources& sources) {
  char word[sizeof CARD_INPUT.line];
  bool couplings[2] = {false, false};  // M, TR
  for (;;) {
    if (!read_card_line(CARD_INPUT.line, card_line_length, input->Stream(), input)) {
      input_insufficient(input, "* NETWORK element card or END *");
    }
    ++input->cardCount;
    // Emptied first, so that a line without a word leaves an empty string here and not the word of
    // the card before it.
    word[0] = '\0';
    std::sscanf(CARD_INPUT.line, "%511s", word);
    if (keyword_equal(word, "END")) {
      card_keyword_taken(input, "END");
      break;
    }
    if (const NetworkElementCard* card = find_element_card(word)) {
      echo_card(input, card->header, card->format);
      ReadElement(input, *card, sources);
      continue;
    }
    const bool mutual = keyword_equal(word, "M") != 0;
    if (mutual || keyword_equal(word, "TR")) {
      const char* format = "%s %d %d %d %lf";
      echo_card(input,
                mutual ? "*M   * ID * NODE1 * NODE2 * MUTUAL_INDUCTANCE *\n"
                       : "*TR  * ID * NODE1 * NODE2 * MUTUAL_INDUCTANCE *\n",
                format);
      // Despite the NODE1 and NODE2 in the header, the third and fourth fields are IDs of
      // elements, not of nodes. An ID that cannot be scanned keeps its 0 and fails the checks
      // below.
      int id = 0, first = 0, second = 0;
      double m = 0.0;
      std::sscanf(CARD_INPUT.line, "%*s %d %d %d %lf", &id, &first, &second, &m);
      require_fields(input, {{2, id >= 1, "1 or more"},
                             {3, first >= 1, "an element ID of 1 or more"},
                             {4, second >= 1 && second != first,
                              "an element ID of 1 or more other than NODE1's"}});
      NetworkCoupling coupling;
      coupling.MUTUAL_INDUCTANCE = m;
      // Looked up at once, so both elements must have been read before the coupling card. The
      // pointers stay valid because the network holds its elements through unique_ptr.
      coupling.first = Find(first);
      if (!coupling.first) element_not_found(first);
      coupling.second = Find(second);
      if (!coupling.second) element_not_found(second);
      (mutual ? mutuals : transformers).push_back(coupling);
      couplings[mutual ? 0 : 1] = true;
      continue;
    }
    const bool setV = keyword_equal(word, "SETV") != 0;
    if (setV || keyword_equal(word, "SETI")) {
      const char* format = "%s %d %lf";
      echo_card(input,
                setV ? "*SETV  * ID * INITIAL_VOLTAGE *\n" : "*SETI  * ID * INITIAL_CURRENT *\n",
                format);
      int id = 0;
      double value = 0.0;
      std::sscanf(CARD_INPUT.line, "%*s %d %lf", &id, &value);
      if (id < 1) card_error(input, "the ID must be at least 1");
      NetworkElement* element = Find(id);
      if (!element) element_not_found(id);
      if (setV) {
        if (element->type != network_resistor && element->type != network_capacitor &&
            element->type != network_nonlinear) {
          stop_runf(1, StopLog::errors,
                    "*** Voltage cannot be assigned to network element ID=%d.\n", id);
        }
        element->initialVoltage = value;
      } else {
        if (element->type != network_vps) {
          stop_runf(1, StopLog::errors,
                    "*** Current cannot be assigned to network element ID=%d.\n", id);
        }
        element->current = value;
        // The flag, not the value, is what MakeStructure looks at: a VPS that carries it is kept
        // out of the tree and becomes an independent element.
        element->flags |= network_initial_current;
      }
      continue;
    }
    if (keyword_equal(word, "TABLE")) {
      echo_card(input, "*TABLE  * NUMBER *\n", "%s %d");
      ReadTables(input);
      continue;
    }
    network_warning("**** Warning: card No." + std::to_string(input->cardCount) + " of file " +
                    input->Name() + " in the NETWORK block begins with \"" + word +
                    "\", which is no network card: the card is skipped. ****\n");
    card_line_skipped(input);
  }
  check_text("*END *\n");
  check_text(CARD_INPUT.line);

  struct Unsolved {
    bool present;
    const char* what;
  };
  // Indexed by the type code, so the size must exceed the largest code, now 10 for
  // network_var_resistor. The codes 7 and 8 are not in use and stay false.
  bool present[11] = {};
  for (const auto& element : elements) present[element->type] = true;
  // This list must match the types without a case of their own in the switch of Solve. A kind that
  // gains a voltage there has to leave the list, or the warning becomes untrue.
  const Unsolved unsolved[] = {
      {present[network_inductor], "inductors (L), which act as shorts"},
      {present[network_capacitor], "capacitors (C), which act as shorts"},
      {present[network_var_resistor], "variable resistors (VR), which act as shorts"},
      {present[network_switch], "switches (SWITCH), which act as shorts whether on or off"},
      {couplings[0], "mutual inductances (M), which couple nothing"},
      {couplings[1], "transformers (TR), which couple nothing"},
  };
  for (const Unsolved& kind : unsolved) {
    if (!kind.present) continue;
    network_warning(std::string("**** Warning: the NETWORK holds ") + kind.what +
                    ": the static network solution gives them no voltage. ****\n");
  }
}

// Checks the card and fills the element first, then links it to its nodes and appends it, and last
// reads the further cards that SWITCH and EQ need. The word comes from the card table and not from
// the line buffer, so it survives those later reads.
void VX_Network::ReadElement(VX_TextFile* input, const NetworkElementCard& card,
                             VX_FieldSources& sources) {
  const char* word = card.word;
  int id = 0, node1 = 0, node2 = 0;
  int intValue = 0;
  double d[2] = {0.0, 0.0};
  // For these words the fifth field is an ID and is scanned as an integer; for the others up to
  // two real values follow the nodes.
  const int integerField = keyword_equal(word, "VR") || keyword_equal(word, "FEM") ||
                           keyword_equal(word, "VPS") || keyword_equal(word, "CPS") ||
                           keyword_equal(word, "TAB");
  if (integerField) {
    std::sscanf(CARD_INPUT.line, "%*s %d %d %d %d", &id, &node1, &node2, &intValue);
  } else {
    std::sscanf(CARD_INPUT.line, "%*s %d %d %d %lf %lf", &id, &node1, &node2, &d[0], &d[1]);
  }
  require_fields(input, {{2, id >= 1, "1 or more"},
                         {3, node1 >= 1, "a node number of 1 or more"},
                         {4, node2 >= 1 && node2 != node1, "a node number of 1 or more other than NODE1"}});

  auto owned = std::make_unique<NetworkElement>();
  NetworkElement& element = *owned;
  element.ID = id;
  element.type = card.type;
  if (keyword_equal(word, "R") || keyword_equal(word, "L") || keyword_equal(word, "C")) {
    // Written as a negated comparison so that a NaN is rejected too, since it fails every
    // comparison. The SWITCH and diode checks below are written the same way.
    if (!(d[0] >= 0.0)) card_error(input, "the value of R, L or C must be 0 or more");
    element.value = d[0];
  } else if (keyword_equal(word, "SWITCH")) {
    if (!(d[0] >= 0.0 && d[0] <= d[1]))
      card_error(input,
                 "a SWITCH needs an on resistance 0 or more and no more than its off resistance");
    element.onResistance = d[0];
    element.offResistance = d[1];
  } else if (keyword_equal(word, "FEM")) {
    if (intValue < 1) card_error(input, "FEM needs a field source ID of at least 1");
    element.source = field_source_by_series(
        sources, intValue,
        "field source ID of FEM " + std::to_string(id) + ", " + card_place(input));
    if (element.source->typeCode == magnet_source) {
      card_error(input, "FEM " + std::to_string(id) + " names SERIES_NO " +
                            std::to_string(intValue) +
                            ": allowed a source that carries a current (COIL, ELMCUR, PHICOIL, "
                            "SDEFCOIL); SERIES_NO " +
                            std::to_string(intValue) + " is a MAGNET");
    }
    element.source->inCircuit = true;
    // The coil's inductances are made as for a coil of a circuit series.
    if (element.source->typeCode == coil_source) sources.coilInCircuit = true;
  } else if (keyword_equal(word, "VR") || keyword_equal(word, "VPS") ||
             keyword_equal(word, "CPS")) {
    if (intValue < 0) card_error(input, "the TIME_ID must be 0 or more");
    element.TIME_ID = intValue;
  } else if (keyword_equal(word, "D1") || keyword_equal(word, "D2")) {
    const bool d1 = keyword_equal(word, "D1") != 0;
    // D1 values are slopes and may be 0. The D2 law divides by I0 and takes logarithms of ratios
    // to it, so I0 = 0 is refused; V0 above 0 keeps its slope negative.
    if (d1 ? !(d[0] >= 0.0 && d[1] >= 0.0) : !(d[0] > 0.0 && d[1] > 0.0))
      card_error(input, "a D1 diode needs two values 0 or more, a D2 diode two values more than 0");
    element.nonlinear = std::make_unique<NonlinearNetworkElement>(
        d1 ? NonlinearNetworkElement::two_slope : NonlinearNetworkElement::diode);
    element.nonlinear->p1 = d[0];
    element.nonlinear->p2 = d[1];
  } else if (keyword_equal(word, "TAB")) {
    if (intValue < 1) card_error(input, "TAB needs a TABLE_ID of at least 1");
    const xy_table* found = nullptr;
    // Looks only at the tables of the latest TABLE card. The loop runs on after a match, so of two
    // tables with the same ID the later one is taken.
    for (size_t k = tablesStart; k < tables.size(); ++k) {
      if (tables[k]->id == intValue) found = tables[k].get();
    }
    if (!found) {
      card_error_reason(
          input, "TAB: no TABLE card before it defines TABLE_ID " + std::to_string(intValue));
    }
    element.nonlinear = std::make_unique<NonlinearNetworkElement>(NonlinearNetworkElement::table);
    // A borrowed pointer: ReadTables appends to the list and removes nothing, so the table
    // outlasts later TABLE cards.
    element.nonlinear->xyTable = found;
  }

  // The nodes exist from the first card that names them, NODE1 first.
  element.node1 = Node(node1);
  element.node2 = Node(node2);
  // Taken before the element is appended, so the first element gets 0 and the number equals its
  // index in the list.
  element.number = static_cast<int>(elements.size());
  elements.push_back(std::move(owned));

  // These readers overwrite the shared line buffer, so they run after all values of the element
  // card are stored. The reference to the element is still good, because moving the unique_ptr did
  // not move the object.
  if (keyword_equal(word, "SWITCH")) ReadSwitchTiming(input, element);
  if (keyword_equal(word, "EQ")) {
    check_text("* FUNCTION V(I)  * I(A), V(V) *\n");
    element.nonlinear =
        std::make_unique<NonlinearNetworkElement>(NonlinearNetworkElement::user_function);
    element.nonlinear->function = read_definition_card(input, "* FUNCTION V(I) *", "I");
  }
  // One such element is enough to switch the whole network to Newton iteration in Solve.
  if (element.nonlinear) nonlinear = true;
}

// Reads one card with the general data and then NO_DATA cards with an on and an off time. The
// times go to the two vectors in step, so equal indices form one interval.
void VX_Network::ReadSwitchTiming(VX_TextFile* input, NetworkElement& element) {
  const char* format = "%d %lf %d %d";
  read_card(input, "* NO_DATA * CYCLE * PHASE_OP *  TIME_ID *\n", format);
  auto timing = std::make_unique<NetworkSwitchTiming>();
  std::sscanf(CARD_INPUT.line, format, &timing->NO_DATA, &timing->CYCLE, &timing->PHASE_OP,
              &timing->TIME_ID);
  // Phase angles need a CYCLE above 0, because the conversion to seconds is a fraction of it; with
  // 0 all times would collapse to 0.
  const bool phaseOk = timing->PHASE_OP == 0 || (timing->PHASE_OP == 1 && timing->CYCLE > 0.0);
  require_fields(input, {{1, timing->NO_DATA >= 1, "1 or more"},
                         {2, timing->CYCLE >= 0.0, "0 or more"},
                         {3, phaseOk, "0, or 1 (phase angles in degrees) with a CYCLE more than 0"},
                         {4, timing->TIME_ID >= 0, "0 or a TIME_ID of 1 or more"}});
  timing->timeIdGiven = timing->TIME_ID != 0 ? 1 : 0;
  // Phase angles in degrees of one cycle are kept in seconds.
  const double scale = timing->PHASE_OP == 1 ? timing->CYCLE / 360.0 : 1.0;
  double previousOff = 0.0;
  for (int k = 0; k < timing->NO_DATA; ++k) {
    read_card(input, k == 0 ? "* ON_TIME   *   OFF_TIME  *\n" : nullptr, "%lf %lf");
    double on = 0.0, off = 0.0;
    std::sscanf(CARD_INPUT.line, "%lf %lf", &on, &off);
    // Compares the values as given on the cards, before scaling. Intervals must be in rising order
    // with a gap between them: 0 to 90 then 180 to 270 passes, 0 to 90 then 90 to 180 does not.
    // The first ON_TIME has no lower limit and may be negative.
    if (!(on < off) || (k > 0 && !(on > previousOff)))
      card_error(input,
                 "each ON_TIME must be before its OFF_TIME and after the OFF_TIME before it");
    previousOff = off;
    timing->onTimes.push_back(on * scale);
    timing->offTimes.push_back(off * scale);
  }
  element.timing = std::move(timing);
}

// The count starts at -1, so a missing number is an error while an explicit 0 is accepted and
// leaves later TAB cards no table to find.
void VX_Network::ReadTables(VX_TextFile* input) {
  int number = -1;
  std::sscanf(CARD_INPUT.line, "%*s %d", &number);
  if (number < 0) card_error(input, "the number of tables must be 0 or more");
  // Moves the start of the lookup behind the tables read so far. After a first card with 2 tables,
  // a second with 3 sets it to 2, and TAB cards then search the indices 2 to 4.
  tablesStart = tables.size();
  for (int k = 0; k < number; ++k) {
    read_card(input, "*ID  * NO_DATA *\n", "%d %d");
    int id = 0, count = 0;
    std::sscanf(CARD_INPUT.line, "%d %d", &id, &count);
    require_fields(input, {{1, id >= 1, "1 or more"}, {2, count >= 2, "2 or more"}});
    tables.emplace_back(
        read_xy_table(input, id, count, "* VARIABLE::CURRENT * VARIABLE::VOLTAGE *\n"));
  }
}

// Hands over the currents as the last Solve left them, one call per FEM element in reading order.
void VX_Network::VisitFemCurrents(const std::function<void(VX_FieldSource&, double)>& visit) const {
  for (const auto& element : elements) {
    if (element->type == network_fem) visit(*element->source, element->current);
  }
}

// Must run between Read and Solve, since Solve evaluates VPS and CPS elements through these
// pointers and not through the TIME_ID. The text passed along names the element for the error
// message.
void VX_Network::BindTimeEvolutions() {
  for (const auto& element : elements) {
    const int type = element->type;
    if (type == network_vps || type == network_cps || type == network_var_resistor) {
      element->timeEvolution = time_evolutions.Find(
          element->TIME_ID, "TIME_ID of NETWORK element " + std::to_string(element->ID));
    }
    if (element->timing) {
      element->timing->timeEvolution = time_evolutions.Find(
          element->timing->TIME_ID,
          "TIME_ID of the switch timing of NETWORK element " + std::to_string(element->ID));
    }
  }
}

void read_network_card(VX_FieldSources& sources, VX_TextFile* input) {
  echo_card(input, "*NETWORK * REGION_FACTOR *\n", "%s %lf");
  double factor = 0.0;
  // Scanned before Read replaces the line buffer. A missing factor stays 0 and so counts as 1
  // below.
  std::sscanf(CARD_INPUT.line, "%*s %lf", &factor);
  if (factor < 0.0) card_error(input, "REGION_FACTOR must be 0 or more");
  const SourceAnalysis& settings = sources.readSettings;
  if (settings.ac || settings.transient) {
    stop_runf(1, StopLog::errors_and_check,
              "**** NETWORK (card No.%d of file %s): the %s analysis does not solve a network, "
              "so its FEM sources would carry no current. A NETWORK is solved in static "
              "analyses only. Job stops. ****\n",
              input->cardCount, input->Name().c_str(), settings.ac ? "AC" : "transient");
  }
  // The scaling object belongs to the analysis settings and must be in place before the card is
  // read, because the factor is written straight into it.
  VX_CHECK(settings.sourceScaling != nullptr);
  settings.sourceScaling->region_factor = factor == 0.0 ? 1.0 : factor;
  // Replaces any network the container already has, so a second NETWORK card starts from an empty
  // one.
  sources.network = std::make_unique<VX_Network>();
  sources.network->Read(input, sources);
}
