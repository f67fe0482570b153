#pragma once

#include <string>
#include <vector>

class VX_TextFile;

// Each process reads its own copy of the input file. The copies must give the same cards:
// every process builds the same model, settings and output from them, and the loops and
// exchanges that run in step on all processes stay aligned only then. These functions
// compare what the readers took from the cards, field by field and by value: copies that
// differ only in how they are written (comments and blank lines that the readers skip, a
// number or a keyword spelt another way, a list or a definition laid out otherwise over
// its lines, words that no reader reads) give the same cards.

// The cards kept from file (VX_TextFile::keepCards) as one text, for the comparison: per
// card its line number in the file, its title and its line, then each of the fields that
// its reader took (card_field_values) with its name, value, text as written and the line
// number and title of the line that holds it; a further line of a card (a list or a
// table going on) adds its fields to that card.
std::string kept_cards_text(const VX_TextFile& file);

// The report of the cards that differ between the processes, given every process's
// kept_cards_text in rank order and the file's name: one line per differing field,
// naming the place of the field on process 0 (the title and line in the file of the line
// that holds it), the field and its value as written on process 0 and on each process
// whose value differs (with that process's own line where it is another); and, for a
// process that
// reads another card than process 0 or more or fewer cards, one line naming the first
// such card of both. "" when all agree.
std::string card_disagreement_report(const std::vector<std::string>& texts,
                                     const std::string& fileName);
