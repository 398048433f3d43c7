#pragma once

// A panel at a refresh rate (docs/model.md#refresh-rates). The sliders' panels are per refresh:
// a position says how far a pixel gets in one refresh, at any rate. A panel file's responses hold
// at the rate it was measured at; at another rate H each response R becomes
//
//   R_H = 1 - (1 - R)^(H_panel / H),
//
// the share of a step that the same time covers, computed in double from the stored single and
// stored as the single nearest. R = 1 stays 1; at the panel's own rate nothing changes.

#include <string>
#include <string_view>

#include "model_setting.h"

namespace tftsim {

/// R at `hz` for a response that holds at `panelHz`: over 0, at most 1.
float responseAtRate(float response, double panelHz, double hz);

/// The overdrive strength in force at `hz`, in percent: the panel's own in the fixed mode, for a
/// panel per refresh and at the panel's own rate; in the variable mode for a panel set in time
///
///   round(OD * (1 / G_H - 1) / (1 / G_0 - 1)), at most 400,
///
/// OD the panel's strength, G_0 its GrayResponse (the single) at its own rate and G_H the single
/// responseAtRate gives at `hz`, evaluated in double from left to right, an exact half rounding to
/// the even neighbour as the model rounds. A GrayResponse of 1 (no step left to cover) keeps OD.
int overdriveAtRate(const PanelSetting& panel, double hz);

/// The panel as a run at `hz` takes it: a panel set in time with both responses converted (a
/// slider position of a file as its single) and its overdrive at overdriveAtRate, set at `hz`;
/// any other panel, or one at its own rate, as it is.
PanelSetting panelAtRate(const PanelSetting& panel, double hz);

/// The refresh rate of a run: the one given, else the panel's own, else 60 Hz.
double runRateHz(const ModelSetting& setting);

/// The panel a run of the setting uses: panelAtRate at the run's rate.
PanelSetting runPanel(const ModelSetting& setting);

/// The whole pixels per frame of a speed in pixels per second at `hz`. Throws
/// std::invalid_argument when it does not come out whole, naming the two nearest whole speeds:
/// "960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves whole pixels:
/// --speed 6 (864 px/s) or --speed 7 (1008 px/s)".
int speedOfPixelsPerSecond(double pixelsPerSecond, double hz);

/// "960 px/s" for a speed at a rate: speed * hz, as few decimals as it needs, joined to its unit
/// by `space` (a no-break space where a label may wrap). Every text that gives a speed in pixels
/// per second takes it from here: the sheets' labels, the window's tooltip, the messages.
std::string pixelsPerSecondText(int speed, double hz, std::string_view space = " ");

}  // namespace tftsim
