// Figures of the HyperView result writer: a current-density result (five values per
// element) of 10^6 elements written through the HYPERVIEW post-file type into one large
// buffer, handed to the file once per result block, next to the same result through
// the Noryx type. The goal: the HyperView result takes at most 1.5 times the Noryx time.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "PostFileBench.h"
#include "io/VX_PostFileOut.h"
#include "postfile/VX_NASTRAN_PostFileType.h"
#include "postfile/VX_NORYX_PostFileType.h"

int main() {
  using namespace vxbench;
  const std::vector<double> values = post_element_values();
  post_file_out.wide = 0;
  VX_HYPERVIEW_PostFileType hyperview;
  VX_NORYX_PostFileType noryx;
  double hyperviewMegabytes = 0.0;
  double noryxMegabytes = 0.0;
  double hyperviewSeconds = 1e30;
  double noryxSeconds = 1e30;
  for (int run = 0; run < 3; ++run) {
    hyperviewSeconds =
        std::min(hyperviewSeconds, write_post_result(hyperview, values, &hyperviewMegabytes));
    noryxSeconds = std::min(noryxSeconds, write_post_result(noryx, values, &noryxMegabytes));
  }
  std::printf("CURR of %d elements through the HYPERVIEW type %8.1f MB in %7.3f s: %8.1f MB/s\n",
              kPostElements, hyperviewMegabytes, hyperviewSeconds,
              hyperviewMegabytes / hyperviewSeconds);
  std::printf("the same through the Noryx type            %8.1f MB in %7.3f s: %8.1f MB/s\n",
              noryxMegabytes, noryxSeconds, noryxMegabytes / noryxSeconds);
  std::printf("HYPERVIEW time / Noryx time %5.2f (goal: at most 1.5)\n",
              hyperviewSeconds / noryxSeconds);
  return 0;
}
