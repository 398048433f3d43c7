#pragma once

// How every picture that the programs draw for a reader looks (heatmaps, charts, contact sheets):
// one set of fonts and colours, so that they sit together in a report. Our fonts are the ones the
// set-up installs: Liberation Sans, then DejaVu Sans.

#include <QColor>
#include <QFont>

namespace tftsim::figure {

/// The sans-serif face of every label, at a pixel size.
QFont font(int pixelSize, bool bold = false);

/// The colour a share t (0..1) of the way from a to b, channel by channel.
QColor mix(const QColor& a, const QColor& b, double t);

/// Text that reads on a cell of the colour: dark on light cells, white on dark ones.
QColor textOn(const QColor& cell);

inline constexpr int kTitlePixels = 16;
inline constexpr int kLabelPixels = 12;
inline constexpr int kSmallPixels = 10;

inline const QColor kBackground{255, 255, 255};
inline const QColor kText{32, 32, 32};
inline const QColor kMutedText{96, 96, 96};
inline const QColor kGrid{208, 208, 208};
/// This panel and the instant panel, wherever both are drawn.
inline const QColor kPanel{200, 60, 40};
inline const QColor kInstantPanel{40, 90, 200};
/// The mid-level edges of an overdriven panel, where the corona shows.
inline const QColor kCorona{130, 50, 170};

}  // namespace tftsim::figure
