#pragma once

// A run of the model through the engine, as the front ends make it, for tests that compare a
// front end's result with the model's at a setting.

#include "core/colour_planes.h"
#include "core/engine.h"
#include "core/model_setting.h"

namespace tftsim {

struct Rendering {
  ColourPlanes displayed;
  ColourPlanes perceived;
};

inline void simulate(const ColourPlanes& source, const ModelSetting& setting, Rendering& result) {
  modelEngine().run(source, setting, result.displayed, result.perceived);
}

inline void simulate(const PicturePlanes& source, const ModelSetting& setting,
                     PictureRendering& result) {
  modelEngine().run(source, setting, result);
}

}  // namespace tftsim
