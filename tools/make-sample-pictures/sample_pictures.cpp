/*
 * Maps the picture numbers 1 to kSamplePictureCount onto painting functions and titles through one
 * constant table. A picture and its title therefore always come from the same entry, and the
 * table's order is the file numbering.
 */
#include "sample_pictures.h"

#include <array>
#include <stdexcept>
#include <string>

#include "scenes.h"
#include "test_patterns.h"

namespace tftsim {

namespace {

struct SamplePicture {
  // Called on every request, so each samplePicture call paints the picture anew.
  QImage (*paint)();
  const char* title;
};

// Roughly from the everyday to the analytical, with the text early because it shows the blur
// most plainly.
constexpr std::array<SamplePicture, kSamplePictureCount> kSamples{{
    {naturalScenePicture, "landscape with hills, trees, a house and the sun"},
    {barsPicture, "black and white bars 1 to 32 pixels wide"},
    {textPicture, "text at several sizes, black on white and white on black"},
    {levelBandsPicture, "bands of the levels 0, 51, 102, 153, 204 and 255"},
    {darkRangePicture, "dark levels 0 to 40 in steps of 4 and as a ramp"},
    {objectOnSkyPicture, "a ball and an aeroplane on a blue sky"},
    {colourBarsPicture, "colour bars"},
    {checkerboardPicture, "checkerboards with cells of 1 to 20 pixels"},
    {thinLinesPicture, "one-pixel lines, upright, level and slanted"},
    {gradientsPicture, "gray, red, green, blue and hue ramps"},
}};

// Numbers outside 1 to kSamplePictureCount throw std::out_of_range before any indexing. Number 1
// is entry 0.
const SamplePicture& sample(int number) {
  if (number < 1 || number > kSamplePictureCount) {
    throw std::out_of_range("no sample picture " + std::to_string(number));
  }
  return kSamples[number - 1];
}

}  // namespace

QImage samplePicture(int number) { return sample(number).paint(); }

const char* samplePictureTitle(int number) { return sample(number).title; }

}  // namespace tftsim
