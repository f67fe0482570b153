/*
 * Defines the shared settings record, which starts with its declared defaults.
 */
#include "element/type/VX_ElementSettings.h"

VX_ElementSettings element_settings;
