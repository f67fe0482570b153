#pragma once

// Publishes to the native mesh reader (noryx_element_types) the element type of every
// native element code, from the linear and selected types of the shapes and nodeOrder
// (NODE_ORDER): with NODE_ORDER 1 every solid code takes the linear type of its shape.
// Creates no type; select_element_types calls it after each selection.
void publish_noryx_element_types(int nodeOrder);
