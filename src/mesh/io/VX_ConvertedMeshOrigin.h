#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the records of a native mesh file that a converter wrote come from: the user's
// foreign file and, for every node line and every element entry of the native file in
// file order, the line of the foreign file that the record was converted from. The
// converter driver starts it for the native file it is about to have written, each
// converter notes every record as it writes it, and the native reader names the foreign
// file and its line in its messages, which would otherwise name an intermediate file
// the user never wrote. The code that converts a mesh file keeps one from the
// conversion to the native read of its output, and hands it to both.
class VX_ConvertedMeshOrigin {
 public:
  // Forgets the records noted before: `native` is to be converted from `foreign` (names
  // as the run files take them).
  void Begin(const std::string& native, const std::string& foreign);
  // The next node line, element entry of the native file: from the given foreign line.
  void Node(long foreignLine) { nodeLines.push_back(Narrow(foreignLine)); }
  void Element(long foreignLine) { elementLines.push_back(Narrow(foreignLine)); }

  // The foreign file (without its directory) that the native file of this name was
  // converted from; null for a native file that no converter wrote.
  const char* ForeignName(const std::string& native) const;
  // The foreign line of node line, element entry `record` (from 0) of the converted
  // file; 0 when the converter noted none.
  long NodeLine(long record) const { return Line(nodeLines, record); }
  long ElementLine(long record) const { return Line(elementLines, record); }
  // The node lines and element entries noted since Begin.
  long NodeCount() const { return static_cast<long>(nodeLines.size()); }
  long ElementCount() const { return static_cast<long>(elementLines.size()); }
  // Node ids that the foreign file's elements name but the converted elements leave out
  // (mid-side points of elements converted by their corners): these nodes are used.
  void PassOver(int nodeId) { passedOverIds.push_back(nodeId); }
  const std::vector<int>& PassedOverIds() const { return passedOverIds; }

 private:
  static int32_t Narrow(long line) {
    return line > INT32_MAX ? INT32_MAX : static_cast<int32_t>(line);
  }
  static long Line(const std::vector<int32_t>& lines, long record) {
    const bool noted = record >= 0 && record < static_cast<long>(lines.size());
    return noted ? lines[static_cast<size_t>(record)] : 0;
  }

  std::string nativeName;
  std::string foreignName;
  std::vector<int32_t> nodeLines;
  std::vector<int32_t> elementLines;
  std::vector<int> passedOverIds;
};
