#pragma once

// The match of a measured panel (panel_match.h) for a person and for machines: the panel found
// and its cost, the measured and modelled matrices side by side with their differences, the worst
// transition and, where the model cannot follow the measurement well, where it fails; as text
// within 100 columns, as one JSON object and as CSV, one row per transition.

#include <string>

#include "panel_match.h"

namespace tftsim {

std::string matchText(const PanelMatch& match);
std::string matchJson(const PanelMatch& match);
std::string matchCsv(const PanelMatch& match);

/// The sorted levels the measurement goes from and to: the matrices' rows and columns.
std::vector<int> matchFromLevels(const PanelMatch& match);
std::vector<int> matchToLevels(const PanelMatch& match);

}  // namespace tftsim
