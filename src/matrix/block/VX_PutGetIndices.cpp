#include "matrix/block/VX_PutGetIndices.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "matrix/sparse/VX_MatrixProfile.h"

namespace {

// One coupling found: list positions a >= b and the storage position of its value.
struct ListCoupling {
  int a;
  int b;
  int position;
};

}  // namespace

void VX_PutGetMatrixProfile::Make(const VX_MatrixProfile& profile,
                                  const VX_PutGetIndices<SIGNED_INDEX>& vectorList) {
  fromDomain = vectorList.fromDomain;
  SetCount(0);
  const int n = vectorList.Count();
  const int dimension = profile.GetDimension();
  const unsigned long long* heads = profile.RowHeadData();
  const unsigned int* columns = profile.ColumnData();
  if (n == 0 || dimension == 0 || !heads) {
    SetCapacity(0);
    return;
  }

  // (unknown, list position), ascending: the positions of one unknown form a run.
  std::vector<std::pair<int, int>> byUnknown(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) byUnknown[static_cast<size_t>(p)] = {vectorList[p].index, p};
  std::sort(byUnknown.begin(), byUnknown.end());
  const auto runOf = [&byUnknown](int unknown) {
    return std::equal_range(byUnknown.begin(), byUnknown.end(), std::make_pair(unknown, 0),
                            [](const std::pair<int, int>& x, const std::pair<int, int>& y) {
                              return x.first < y.first;
                            });
  };

  // Every stored value (row, column <= row) of a listed row whose column is listed as
  // well couples each list position of the row's unknown with each of the column's.
  std::vector<ListCoupling> found;
  for (auto run = byUnknown.begin(); run != byUnknown.end();) {
    const int row = run->first;
    auto runEnd = run;
    while (runEnd != byUnknown.end() && runEnd->first == row) ++runEnd;
    if (row >= 0 && row < dimension) {
      for (unsigned long long k = heads[row]; k < heads[row + 1]; ++k) {
        const int column = static_cast<int>(columns[k]);
        if (column > row) continue;
        const int position = static_cast<int>(k);
        if (column == row) {
          for (auto i = run; i != runEnd; ++i) {
            for (auto j = run; j <= i; ++j) found.push_back({i->second, j->second, position});
          }
          continue;
        }
        const auto other = runOf(column);
        for (auto i = run; i != runEnd; ++i) {
          for (auto j = other.first; j != other.second; ++j) {
            found.push_back({std::max(i->second, j->second), std::min(i->second, j->second), position});
          }
        }
      }
    }
    run = runEnd;
  }

  std::sort(found.begin(), found.end(), [](const ListCoupling& x, const ListCoupling& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
  });
  SetCapacity(static_cast<int>(found.size()));
  SetCount(static_cast<int>(found.size()));
  for (size_t k = 0; k < found.size(); ++k) {
    const bool same = (vectorList[found[k].a].positive != 0) == (vectorList[found[k].b].positive != 0);
    (*this)[static_cast<int>(k)] = signed_index(found[k].position, same);
  }
}
