/*
 * Compiles the destructor where NodeSearchTree is complete, as its unique_ptr needs.
 */
#include "mesh/VX_NodeArray.h"

#include "mesh/VX_NodeSearchTree.h"

VX_NodeArray::VX_NodeArray() = default;
VX_NodeArray::~VX_NodeArray() = default;
