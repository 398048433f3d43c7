#pragma once

// The two pictures with a setting: a landscape whose edges, textures and colours resemble what
// a panel shows every day, and a small object crossing a smooth sky.

#include <QImage>

namespace tftsim {

/// Hills, trees, a house, the sun and clouds under a sky that fades towards the horizon.
QImage naturalScenePicture();

/// A shaded ball and a small aeroplane on a blue sky gradient with two soft clouds.
QImage objectOnSkyPicture();

}  // namespace tftsim
