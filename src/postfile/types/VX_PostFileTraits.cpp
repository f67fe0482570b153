/*
 * Holds the constant tables that describe the text formats and the names of result kinds. Each
 * format is one aggregate filled by position, so its entries have to follow the member order of
 * VX_PostFileTraits. Two lookups turn an element code or a result kind into its names, and both
 * fall back to a fixed entry for unknown input.
 */
#include "postfile/types/VX_PostFileTraits.h"

namespace {

// By kPostElementCodes, then the name of any other code.
const char* const nastran_cards[12] = {"CBAR    ", "CTRIA3  ", "CQUAD4  ", "CTRIA6  ",
                                       "CQUAD8  ", "CTETRA  ", "CPENTA  ", "CHEXA   ",
                                       "CTETRA  ", "CPENTA  ", "CHEXA   ", "NULL    "};
// Parallel to nastran_cards, entry by entry. ABAQUS has a name of its own for each order, C3D4 and
// C3D10, where NASTRAN uses CTETRA for both.
const char* const abaqus_elements[12] = {"B31",  "S3R",  "S4",    "STRI65", "S8R",   "C3D4",
                                         "C3D6", "C3D8", "C3D10", "C3D15",  "C3D20", "NULL"};

// Indexed by result kind, so rows must not be moved. Row 0 serves kinds out of range; rows 15 and
// 16 hold empty strings, not null pointers.
const VX_PostKindNames kind_names[20] = {
    {"$                       ", "$RESULT_TYPE = \n"},
    {"$CURRENT                ", "$RESULT_TYPE = J-elem(v), J-elem-abs(s), Q-elem(s)\n"},
    {"$CURRENT                ", "$RESULT_TYPE = J-node(v), J-node-abs(s), Q-node(s)\n"},
    {"$MAGNETIC               ", "$RESULT_TYPE = B-elem(v), B-elem-abs(s)\n"},
    {"$MAGNETIC               ", "$RESULT_TYPE = B-node(v), B-node-abs(s), FLUX(s)\n"},
    {"$MAGNETIZATION          ", "$RESULT_TYPE = M-elem(v), M-elem-abs(s)\n"},
    {"$LORENTZ FORCE          ", "$RESULT_TYPE = JXB_F-elem(v), JXB_F-elem-abs(s)\n"},
    {"$LORENTZ FORCE          ", "$RESULT_TYPE = JXB_F-node(v), JXB_F-node-abs(s)\n"},
    {"$NODAL FORCE            ", "$RESULT_TYPE = NODAL_F-elem(v), NODAL_F-elem-abs(s)\n"},
    {"$NODAL FORCE            ", "$RESULT_TYPE = NODAL_F-node(v), NODAL_F-node-abs(s)\n"},
    {"$DISPLACEMENT           ", "$RESULT_TYPE = DISP(v)(Anim Source)\n"},
    {"$SURFACE CURRENT        ", "$RESULT_TYPE = J-elem(v), J-elem-abs(s)\n"},
    {"$SURFACE CURRENT        ", "$RESULT_TYPE = J-node(v), J-node-abs(s)\n"},
    {"$HEAT                   ", "$RESULT_TYPE = Q-elem(s), Q*V-elem-abs(s)\n"},
    {"$SURFACE HEAT           ", "$RESULT_TYPE = Q-elem(s), Q*V-elem-abs(s)\n"},
    {"", ""},
    {"", ""},
    {"$ELECTRIC               ", "$RESULT_TYPE = E-elem(v), E-elem-abs(s)\n"},
    {"$ELECTRIC               ", "$RESULT_TYPE = E-node(v), E-node-abs(s), PHI(s)\n"},
    {"$IRON_LOSS              ",
     "$RESULT_TYPE = Q_J-elem(s), Q_H-elem(s), Q_J-elem-dens(s), Q_H-elem-dens(s)\n"},
};

}  // namespace

// Per format: name; header, node block, element block, block end, result end, end of
// data, close line; node order; id layout (width, separator, breaks, break text, break
// at the end); coordinate and value fields for WIDE 0, 1, 2.
namespace post_file_traits {
// clang-format off
const VX_PostFileTraits noryx = {
    "Noryx", nullptr, nullptr, nullptr, "          -1\n", "", nullptr, nullptr,
    VX_PostNodeOrder::noryx, {}, {}, {{14, 5}, {17, 8}, {17, 8}}};
// Breaks after the 8th and 16th id split 20 nodes into 8, 8 and 4. The final false means that an
// element of exactly 8 nodes gets no break after its last id.
const VX_PostFileTraits ideas = {
    "I-DEAS", nullptr, "    -1\n  2411\n", "    -1\n  2412\n", "    -1\n", "    -1\n", nullptr,
    nullptr, VX_PostNodeOrder::noryx, {10, 0, {8, 16}, "\n", false},
    {{25, 12}, {25, 12}, {25, 12}}, {{13, 5}, {13, 5}, {13, 5}}};
const VX_PostFileTraits pelto = {
    "Pelto", nullptr, "12\n", "13\n", "-1\n", "-1\n", nullptr, "99\n", VX_PostNodeOrder::noryx,
    {8, 0, {6, 15}, "\n        ", false}, {}, {{13, 5}, {13, 5}, {13, 5}}};
// With WIDE 2 only the coordinates grow to 15 decimals; values keep the 8 decimals of WIDE 1.
const VX_PostFileTraits femap = {
    "FEMAP", "   -1\n   100\n<NULL>\n4.41,\n   -1\n", "   -1\n   403\n", "   -1\n   404\n",
    "   -1\n", "          -1\n", nullptr, nullptr, VX_PostNodeOrder::own, {},
    {{13, 5}, {16, 8}, {23, 15}}, {{13, 5}, {16, 8}, {16, 8}}};
const VX_PostFileTraits mirvo = {
    "Mirvo", nullptr, nullptr, nullptr, "", "", nullptr, nullptr, VX_PostNodeOrder::mirvo,
    {8, 0, {9, 18}, "\n", false}, {}, {{13, 5}, {16, 8}, {16, 8}}};
// The break of a NASTRAN card is its continuation, which names the element.
const VX_PostFileTraits nastran = {
    "NASTRAN", nullptr, "BEGIN BULK\n", nullptr, "", "", "ENDDATA\n", "ENDDATA\n",
    VX_PostNodeOrder::nastran, {8, 0, {6, 14}, nullptr, true}, {}, {{16, 5}, {16, 5}, {16, 5}},
    nastran_cards};
// Differs from nastran in its null end-of-data text, which keeps ENDDATA out from between mesh and
// results, and in value fields that widen with WIDE.
const VX_PostFileTraits hyperview = {
    "HYPERVIEW", nullptr, "BEGIN BULK\n", nullptr, "", "", nullptr, "ENDDATA\n",
    VX_PostNodeOrder::nastran, {8, 0, {6, 14}, nullptr, true}, {}, {{14, 5}, {17, 8}, {17, 8}},
    nastran_cards};
// One break, after the 15th id, puts a 20-node element on lines of 15 and 5 ids.
const VX_PostFileTraits abaqus = {
    "ABAQUS", "**\n", "*NODE, NSET=GLOBAL\n", nullptr, "", "", nullptr, nullptr,
    VX_PostNodeOrder::abaqus, {8, ',', {15, 0}, "\n", false}, {{13, 5}, {16, 8}, {16, 8}},
    {{16, 5}, {16, 5}, {16, 5}}, abaqus_elements};
const VX_PostFileTraits prostar = {
    "PROSTAR", nullptr, nullptr, nullptr, "", "", nullptr, nullptr, VX_PostNodeOrder::own,
    {}, {}, {}};
// clang-format on
}  // namespace post_file_traits

const char* VX_PostFileTraits::ElementName(int code) const {
  // The search stops at index 11 at the latest, which is the NULL entry of both tables. It suits
  // only formats that supply a name table: nastran, hyperview and abaqus.
  int k = 0;
  while (k < 11 && kPostElementCodes[k] != code) ++k;
  return elementNames[k];
}

const VX_PostKindNames& post_kind_names(int kind) {
  // Kinds 0, -1 and 20 all give row 0, so the returned reference is valid for every input.
  return kind >= 1 && kind <= 19 ? kind_names[kind] : kind_names[0];
}
