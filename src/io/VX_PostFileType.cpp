#include "io/VX_PostFileType.h"

#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"

std::unique_ptr<VX_PostFileType> post_file_type;

namespace {

bool writes_single_file(const PostFileOut& out) {
  return out.post_data_file == 6 || out.post_data_file == 8;
}

}  // namespace

void open_post_file(VX_File* file, const PostFileOut& out) {
  if (writes_single_file(out)) return;
  FILE* stream = file->Open("w");
  if (post_file_type) post_file_type->WriteHeader(stream);
}

VX_File* close_post_file(VX_File* file, const PostFileOut& out) {
  if (writes_single_file(out) || !file) return nullptr;
  // Through the type, so that a format's trailer and any text it still holds reach the
  // file before it closes.
  if (post_file_type) post_file_type->Close(file);
  file->Close();
  delete file;
  return nullptr;
}
