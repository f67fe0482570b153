#include "parser/VX_ParserRanges.h"

namespace VX_EquationParser {

bool outside_range(const RANGE_DEF& range, double x) {
  if (range.hasLower && (x < range.lower || (x == range.lower && !range.lowerInclusive))) {
    return true;
  }
  return range.hasUpper && (x > range.upper || (x == range.upper && !range.upperInclusive));
}

int outside_range(const RANGE_DEFS& ranges, const VALUE& value, int j) {
  return outside_range(ranges.range[j], real_part(value)) ? 1 : 0;
}

}  // namespace VX_EquationParser
