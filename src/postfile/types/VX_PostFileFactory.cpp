/*
 * Maps a POST_DATA_FILE code to a new post-file object. The predicate and the switch list the same
 * codes separately, so a new format has to be entered in both.
 */
#include "postfile/types/VX_PostFileFactory.h"

#include "postfile/types/VX_ABAQUS_PostFileType.h"
#include "postfile/types/VX_FEMAP_PostFileType.h"
#include "postfile/types/VX_IDEAS_PostFileType.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "postfile/types/VX_NASTRAN_PostFileType.h"
#include "postfile/types/VX_NORYX_PostFileType.h"
#include "postfile/types/VX_PELTO_PostFileType.h"
#include "postfile/types/VX_PROSTAR_PostFileType.h"

bool post_data_file_names_type(int code) {
  return (code >= 1 && code <= 8) || code == 11 || code == 15;
}

std::unique_ptr<VX_PostFileType> make_post_file_type(int code, const PostFileOut& out) {
  switch (code) {
    case 1:
      return std::make_unique<VX_IDEAS_PostFileType>(out);
    case 2:
    // Both codes make the same class, which reads post_data_file from out to tell them apart when
    // it writes solid elements.
    case 15:
      return std::make_unique<VX_NORYX_PostFileType>(out);
    case 3:
      return std::make_unique<VX_NASTRAN_PostFileType>(out);
    case 4:
      return std::make_unique<VX_PELTO_PostFileType>(out);
    case 5:
      return std::make_unique<VX_FEMAP_PostFileType>(out);
    case 6:
      return std::make_unique<VX_MIRVO_PostFileType>(out);
    case 7:
      return std::make_unique<VX_ABAQUS_PostFileType>(out);
    case 8:
      return std::make_unique<VX_HYPERVIEW_PostFileType>(out);
    case 11:
      return std::make_unique<VX_PROSTAR_PostFileType>(out);
    default:
      // Codes such as 0, 9 or 12 end here, so a caller has to test the pointer before using it.
      return nullptr;
  }
}
