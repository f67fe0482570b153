// Figures of the FEMAP result writer: a current-density result (five values per
// element) of 10^6 elements written through the FEMAP post-file type, whose value store
// buffers the result until its vectors are written, next to the same result through the
// Noryx type. The goal: the FEMAP result takes at most 1.5 times the Noryx time.
#include "BenchRun.h"
#include "PostFileBench.h"
#include "postfile/types/VX_FEMAP_PostFileType.h"

int main() {
  VX_FEMAP_PostFileType type(vxbench::bench_run().Settings().postFileOut);
  vxbench::compare_with_noryx(type, "FEMAP");
  return 0;
}
