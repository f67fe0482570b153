#pragma once

class VX_Coordinate;
class VX_TextFile;

// The COORDINATE card block of the input file: a card with the keyword COORDINATE
// (its first five letters, any case) and the number of systems, then three cards per
// system (id, type, origin and mirror flags; the x axis; the z axis). The systems are
// appended to coordinate_systems. Card errors stop the job.
void read_coordinates(VX_TextFile* input);

// The SYMMETRY card of the flux-density integration input: the x, y, z mirror flags
// (each -1, 0 or 1) and the rotation count. Gives global_coordinate the flags and
// replaces symmetry_matrices by the images of the model. Card errors stop the job.
void read_symmetry(VX_TextFile* input);

// The coordinate system of ID id that field `field` (1-based) of the current card of file
// gives: an unknown ID stops the job naming that field and the card's place.
VX_Coordinate* card_coordinate(VX_TextFile* file, int field, int id);
