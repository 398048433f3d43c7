#pragma once

// The eye's integration with a display's curve (light_curve.h), run by the engine over the
// displayed planes that the motion kernels made, in place of the levels' squares.

#include "planes_view.h"

namespace tftsim {

/// The eye's integration in light: for each pixel the mean of E over the w = speed * duty / 100
/// columns x .. x + w (wrapped; whole columns weigh 1, the next one its share), back to a level.
/// Below one column the eye sees each pixel's own level. The planes must have one size.
void integrateLight(ConstPlanesView displayed, int speed, double dutyPercent, double gamma,
                    PlanesView perceived);

}  // namespace tftsim
