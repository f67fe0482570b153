// Figures of the FEMAP result writer: a current-density result (five values per
// element) of 10^6 elements written through the FEMAP post-file type, whose value store
// buffers the result until its vectors are written, next to the same result through the
// Noryx type. The goal: the FEMAP result takes at most 1.5 times the Noryx time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "PostFileBench.h"
#include "io/VX_PostFileOut.h"
#include "postfile/VX_FEMAP_PostFileType.h"
#include "postfile/VX_NORYX_PostFileType.h"

int main() {
  using namespace vxbench;
  const std::vector<double> values = post_element_values();
  post_file_out.wide = 0;
  VX_FEMAP_PostFileType femap;
  VX_NORYX_PostFileType noryx;
  double femapMegabytes = 0.0;
  double noryxMegabytes = 0.0;
  // The better of three runs of each, taken in turns, so neither pays alone for the
  // first touch of its memory.
  double femapSeconds = 1e30;
  double noryxSeconds = 1e30;
  for (int run = 0; run < 3; ++run) {
    femapSeconds = std::min(femapSeconds, write_post_result(femap, values, &femapMegabytes));
    noryxSeconds = std::min(noryxSeconds, write_post_result(noryx, values, &noryxMegabytes));
  }
  std::printf("CURR of %d elements through the FEMAP type %8.1f MB in %7.3f s: %8.1f MB/s\n",
              kPostElements, femapMegabytes, femapSeconds, femapMegabytes / femapSeconds);
  std::printf("the same through the Noryx type        %8.1f MB in %7.3f s: %8.1f MB/s\n",
              noryxMegabytes, noryxSeconds, noryxMegabytes / noryxSeconds);
  std::printf("FEMAP time / Noryx time %5.2f (goal: at most 1.5)\n", femapSeconds / noryxSeconds);
  return 0;
}
