#pragma once

#include <string>
#include <vector>

class VX_TextFile;

// Each process reads its own copy of the input file. The copies must give the same cards:
// every process builds the same model, settings and output from them, and the loops and
// exchanges that run in step on all processes stay aligned only then. These functions
// compare the cards that the processes have read, field by field and by value (a number
// written another way is the same card).

// The cards kept from file (VX_TextFile::keepCards) as one text, for the comparison: per
// card its line number in the file, its title and its line, then each of its fields
// (card_field_values) with its name, value and text as written.
std::string kept_cards_text(const VX_TextFile& file);

// The report of the cards that differ between the processes, given every process's
// kept_cards_text in rank order and the file's name: one line per differing field,
// naming the card (its title and its line in the file), the field and its value as
// written on process 0 and on each process whose value differs; and, for a process that
// reads another card than process 0 or more or fewer cards, one line naming the first
// such card of both. "" when all agree.
std::string card_disagreement_report(const std::vector<std::string>& texts,
                                     const std::string& fileName);
