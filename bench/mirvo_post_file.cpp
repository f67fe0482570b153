// Figures of the Mirvo result writer: a current-density result (five values per element)
// of 10^6 elements written through the Mirvo post-file type, whose value store buffers
// the result until FlushResult writes it component by component, next to the same
// result through the Noryx type. The goal, as for FEMAP: the Mirvo result takes at most
// 1.5 times the Noryx time.
#include "BenchRun.h"
#include "PostFileBench.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"

int main() {
  VX_MIRVO_PostFileType type(vxbench::bench_run().Settings().postFileOut);
  vxbench::compare_with_noryx(type, "Mirvo");
  return 0;
}
