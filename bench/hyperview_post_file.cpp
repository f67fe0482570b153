// Figures of the HyperView result writer: a current-density result (five values per
// element) of 10^6 elements written through the HYPERVIEW post-file type into one large
// buffer, handed to the file once per result block, next to the same result through
// the Noryx type. The goal: the HyperView result takes at most 1.5 times the Noryx time.
#include "BenchRun.h"
#include "PostFileBench.h"
#include "postfile/types/VX_NASTRAN_PostFileType.h"

int main() {
  VX_HYPERVIEW_PostFileType type(vxbench::bench_run().Settings().postFileOut);
  vxbench::compare_with_noryx(type, "HYPERVIEW");
  return 0;
}
