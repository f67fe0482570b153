#pragma once

class VX_FieldSources;
class VX_TextFile;

// One keyword of the SOURCE block and the reader of its card family. The reader makes
// the source, adds it to the container and reads its card (already in CARD_INPUT.line)
// and the data lines that follow.
struct SourceCardReader {
  const char* keyword;
  void (*read)(VX_FieldSources& sources, VX_TextFile* input);
};

// The entry of the keyword (compared ignoring case), or null for a word that is no
// keyword of the SOURCE block.
const SourceCardReader* find_source_card_reader(const char* word);
