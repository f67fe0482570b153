/*
 * Finds a card's reader by linear keyword search.
 */
#include "source/core/VX_SourceReaders.h"

#include "io/VX_CardInput.h"

const SourceCardReader* VX_SourceReaders::FindCard(const char* word) const {
  for (size_t i = 0; i < cardCount; ++i) {
    // The first of duplicate keywords wins.
    if (keyword_equal(word, cards[i].keyword)) return &cards[i];
  }
  return nullptr;
}
