#pragma once

// Publishes to the mesh's second-order conversion (second_order_rules) the rule of
// every solid type in the registry: its selected type and, where that type has more
// nodes, the values of its shape functions at the added nodes (a shape's linear type
// only). Creates no type;
// select_element_types calls it after each selection.
void publish_second_order_rules();
