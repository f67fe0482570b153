#pragma once

class VX_Analysis;
class VX_PropertiesSet;
class VX_TextFile;
struct PostFileOut;

// The material entries of the analysis services: they give the property tables what
// they need of the analysis (its kind, its frequency, the thin-element switch) and
// keep the set in the analysis, which owns it.

// Makes the analysis's property set (releasing one it had) and reads the material
// block into it (an input that ends before the block leaves the set empty, with a
// note in "check"); a gap surface in an analysis that is not static turns on the node
// unknowns (edge_only_option 0).
void read_material_cards(VX_Analysis* analysis, VX_TextFile* input);
// Reads the B-H curve block into the analysis's property set and attaches the curves.
void read_material_bh_curves(VX_Analysis* analysis, VX_TextFile* input);
// Marks the materials of the post-file card's output list (all without a list).
void mark_material_post_output(const PostFileOut& out);
// Releases a property set (null is accepted).
void delete_material_properties(VX_PropertiesSet* properties);
