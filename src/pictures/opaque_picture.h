#pragma once

// A decoded picture of any pixel format as the model takes its levels: opaque Format_RGB32, eight
// bits a channel. The levels are those stored in the file; no colour management is applied and
// any colour space the file names is dropped. Gray and indexed pictures become RGB; a picture with
// transparency is composed over white (level 255, the level the model gives outside a picture);
// more than eight bits a channel round to the nearest eight-bit level. Every conversion is
// computed exactly, so the levels can be derived by hand:
//   over white:      out = round((c * a + M * (M - a)) / M), with M the channel maximum,
//   premultiplied:   out = c + M - a,
//   16 to 8 bits:    out = round(v * 255 / 65535),
// where no exact half can occur, since the divisors are odd.

#include <QImage>

namespace tftsim {

/// The picture's levels as Format_RGB32, without a colour space. A null image stays null.
/// Throws tftsim::Error when there is no memory for the result.
QImage opaquePicture(const QImage& picture);

/// One level of an eight-bit straight-alpha pixel over white, as opaquePicture composes it.
int levelOverWhite(int level, int alpha);

}  // namespace tftsim
