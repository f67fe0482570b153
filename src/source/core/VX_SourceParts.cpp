/*
 * Defines the part interfaces' virtual destructors, through which VX_PartOwner deletes its part.
 */
#include "source/core/VX_SourceParts.h"

VX_SourceCircuit::~VX_SourceCircuit() = default;
VX_SourceNetwork::~VX_SourceNetwork() = default;
VX_SharedSourcePotentials::~VX_SharedSourcePotentials() = default;
