/*
 * Turns each overridden post-file call into one line of text and appends it to a shared list in
 * call order, so a test can check both the content and the sequence of what an element writes. The
 * stream argument is ignored throughout, which is why a null stream may be passed. The list grows
 * until the caller clears it between two passes.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileType.h"

namespace vxtest {

// A post-file type that records the block-protocol calls as text lines, one per call.
class RecordingPostFile : public VX_PostFileType {
 public:
  void BeginNodeBlock(FILE*) override { lines.push_back("nodes"); }
  void BeginElementBlock(FILE*) override { lines.push_back("elements"); }
  void EndNodeBlock(FILE*) override { lines.push_back("end"); }
  void WriteNode(FILE*, int id, const double* xyz) override {
    char text[160];
    std::snprintf(text, sizeof text, "node %d %.9g %.9g %.9g", id, xyz[0], xyz[1], xyz[2]);
    lines.push_back(text);
  }
  // Eight node numbers are read whatever the type, so nodes must hold at least eight. The value is
  // cut towards zero before printing: 2.9 is recorded as v2.
  void WriteSolidElement(FILE*, int id, const VX_SolidElementType* type, const int* nodes,
                         int property, double value, int colour) override {
    std::string text = "solid " + std::to_string(id) + " " + type->name;
    for (int k = 0; k < 8; ++k) text += " " + std::to_string(nodes[k]);
    text += " p" + std::to_string(property) + " v" + std::to_string(static_cast<int>(value)) +
            " c" + std::to_string(colour);
    lines.push_back(text);
  }
  void WriteLineElement(FILE*, int id, const int* nodes, int property) override {
    lines.push_back("line " + std::to_string(id) + " " + std::to_string(nodes[0]) + " " +
                    std::to_string(nodes[1]) + " p" + std::to_string(property));
  }
  void WriteElementValues(FILE*, int id, int count, const double* values, int nodeCount) override {
    std::string text = "values " + std::to_string(id) + " n" + std::to_string(count);
    for (int k = 0; k < count; ++k) {
      char number[32];
      std::snprintf(number, sizeof number, " %.6g", values[k]);
      text += number;
    }
    lines.push_back(text + " w" + std::to_string(nodeCount));
  }
  // Seventeen significant digits identify a double uniquely, unlike the nine of WriteNode, so even
  // a rounding difference in a displacement shows up in the text.
  void WriteDisplacement(FILE*, int id, const double* d) override {
    char text[160];
    std::snprintf(text, sizeof text, "disp %d %.17g %.17g %.17g", id, d[0], d[1], d[2]);
    lines.push_back(text);
  }

  std::vector<std::string> lines;
};

}  // namespace vxtest
