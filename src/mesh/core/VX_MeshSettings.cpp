/*
 * Defines the global mesh settings record, which starts with its member defaults.
 */
#include "mesh/core/VX_MeshSettings.h"

VX_MeshSettings mesh_settings;
