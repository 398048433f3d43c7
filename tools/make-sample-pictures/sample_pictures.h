#pragma once

// The numbering of the sample pictures: picture N is written as N.bmp, and the simulator starts
// with picture 1, so that one is the landscape, a friendly first sight.

#include <QImage>

namespace tftsim {

inline constexpr int kSamplePictureCount = 10;

/// Sample picture 1 to kSamplePictureCount, 200 x 100 pixels.
QImage samplePicture(int number);

/// A few words on what a sample picture shows, for the generator's log.
const char* samplePictureTitle(int number);

}  // namespace tftsim
