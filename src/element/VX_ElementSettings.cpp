/*
 * Starts at 0, so the metric stays Cartesian until input sets it.
 */
#include "element/VX_ElementSettings.h"

int modified_metric = 0;
