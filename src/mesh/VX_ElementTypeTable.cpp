/*
 * Defines the global element type table, which lives until the program ends.
 */
#include "mesh/VX_ElementTypeTable.h"

VX_ElementTypeTable element_type_table;
