/*
 * Defines the three program-wide planes declared in the header; as static objects, each starts
 * with every level zero.
 */
#include "colour_planes.h"

namespace tftsim {

ColourPlanes SourcePlanes;
ColourPlanes DisplayedPlanes;
ColourPlanes PerceivedPlanes;

}  // namespace tftsim
