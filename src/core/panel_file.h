#pragma once

// A panel of a person's own, as a file (docs/model.md#panel-files): one JSON object such as
//
//   {"name": "Office 27", "gray_response": 0.955, "black_response": 0.7,
//    "overdrive_percent": 35, "refresh_rate_hz": 144}
//
// "gray_response" and "black_response" are GrayResponse and BlackResponse as real numbers,
// 0.01..1, each stored as the single nearest the decimal written; "gray_gray" (3..12) and
// "black_gray" (2..11), slider positions, may stand in their place, one of each pair. Optional:
// "overdrive_percent" (0..400, default 0), "refresh_rate_hz" (1..1000, default 60: the rate the
// panel was measured at, which the report uses) and "name" (default: the file's
// name without its folder and its .json). Anything else, a missing response, a value out of its
// range, a field given twice or text that is not JSON is refused with one line that names the
// file, the field and its range.

#include <string>
#include <string_view>

#include "error.h"
#include "model_setting.h"

namespace tftsim {

/// A panel file that cannot be read or is not a panel; the message names the file.
class PanelFileError : public Error {
 public:
  using Error::Error;
};

inline constexpr double kDefaultRefreshRateHz = 60;
/// The refresh rates a panel is measured at, as every front end takes them: below 1 Hz a frame's
/// milliseconds grow past what a double or a JSON number holds.
inline constexpr double kLowestRefreshRateHz = 1;
inline constexpr double kHighestRefreshRateHz = 1000;
/// Longer files are refused unread: a panel is a few lines.
inline constexpr std::size_t kLargestPanelFile = 64 * 1024;
/// A name is at most this many bytes, without control characters, so that it fits a label.
inline constexpr std::size_t kLongestPanelName = 80;

struct PanelFile {
  PanelSetting panel;  // its name is the file's "name" or the file's own name
  double refreshRateHz = kDefaultRefreshRateHz;

  bool operator==(const PanelFile&) const = default;
};

/// The panel in a file's text; `fileName` names it in messages and gives the default name.
/// Throws PanelFileError.
PanelFile parsePanelFile(std::string_view text, const std::string& fileName);

/// Reads and parses the file at `path`. Throws PanelFileError, also when it cannot be read.
PanelFile loadPanelFile(const std::string& path);

/// The file's text for a panel, with a newline at the end: what parsePanelFile reads back as the
/// same panel, its responses as the shortest decimals of their singles. A panel of slider
/// positions is written as positions.
std::string panelFileText(const PanelFile& file);

/// The name a file gives its panel by default: its own name, without folder and ".json".
std::string defaultPanelName(const std::string& fileName);

}  // namespace tftsim
