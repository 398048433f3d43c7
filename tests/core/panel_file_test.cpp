/*
 * Checks reading and writing of panel files. parsePanelFile turns JSON text and a path into a
 * PanelFile, panelFileText writes one back, and loadPanelFile reads one from disk. Good texts are
 * compared whole against PanelFiles built by the helpers below; a panel takes its name from the
 * file's stem when the text gives none. Bad texts must throw PanelFileError with one line that
 * starts with the file's name and names the field or the place of the fault. A round trip through
 * the text must give back an equal PanelFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/panel_file.h"

namespace tftsim {
namespace {

// A file's panel is set at the file's rate.
PanelFile panelFile(PanelSetting panel, double refreshRateHz = 60) {
  // The panel's setAtHz and the file's rate get the same value, so expected files match a parse of
  // a file that states one rate. The default of 60 also stands for a file that gives no
  // refresh_rate_hz, as in the DefaultsAndTheFilesName case.
  panel.setAtHz = refreshRateHz;
  return {std::move(panel), refreshRateHz};
}

// Keeps whatever the braced PanelSetting holds and replaces only its name. In the cases below, the
// two ints are the gray_gray and black_gray positions of the file's text.
PanelSetting named(PanelSetting panel, std::string name) {
  panel.name = std::move(name);
  return panel;
}

// Builds a panel from real responses instead of slider positions. The floats given here are the
// singles the parser must produce from the file's decimals, so 0.955f must equal what "0.955"
// parses to.
PanelSetting realPanel(float gray, float black, int overdrive, std::string name) {
  PanelSetting panel;
  panel.grayResponse = gray;
  panel.blackResponse = black;
  panel.overdrivePercent = overdrive;
  panel.name = std::move(name);
  return panel;
}

// Each case pairs a file's text with the whole PanelFile it must parse to. Because the comparison
// uses ==, the name, both responses, the overdrive and both rates all count.
struct GoodFileCase {
  const char* name;
  const char* text;
  PanelFile expected;
};

class GoodPanelFiles : public testing::TestWithParam<GoodFileCase> {};

TEST_P(GoodPanelFiles, GiveTheirPanel) {
  // The name is taken from the path without its directory or extension: "dir/office.json" names
  // the panel "office" when the text has no name field.
  EXPECT_EQ(parsePanelFile(GetParam().text, "dir/office.json"), GetParam().expected);
}

// The single nearest 0.90000000596046447754906..., a hair above the midpoint of two singles; the
// nearest double is the midpoint itself, which rounds to the even single below.
constexpr float kAboveTheMidpoint = 0.900000036f;

// Without the fields, overdrive is 0 and the rate is 60, as DefaultsAndTheFilesName shows. The
// text "5e-1" shows that exponent notation is accepted. The rate 59.94 shows that the rate stays a
// double and is not rounded to a whole number.
INSTANTIATE_TEST_SUITE_P(
    Panels, GoodPanelFiles,
    testing::Values(
        GoodFileCase{"Complete",
                     R"({"name": "Office 27", "gray_response": 0.955, "black_response": 0.70,
                         "overdrive_percent": 35, "refresh_rate_hz": 144})",
                     panelFile(realPanel(0.955f, 0.7f, 35, "Office 27"), 144)},
        GoodFileCase{"DefaultsAndTheFilesName", R"({"gray_response": 1, "black_response": 0.01})",
                     panelFile(realPanel(1.0f, 0.01f, 0, "office"))},
        GoodFileCase{"SliderPositions", R"({"gray_gray": 12, "black_gray": 2, "name": "slow"})",
                     panelFile(named({12, 2}, "slow"))},
        GoodFileCase{"OneOfEach", R"({"gray_response": 0.5, "black_gray": 11})",
                     panelFile(PanelSetting{[] {
                       // Black-Gray 11 comes from the file and the real gray response is laid over
                       // a gray position of 7. For the equality to hold, the parser must leave
                       // that same gray position beside a real gray response.
                       PanelSetting panel = named({7, 11}, "office");
                       panel.grayResponse = 0.5f;
                       return panel;
                     }()})},
        GoodFileCase{"TheDecimalNotItsDouble",
                     R"({"gray_response": 0.9000000059604644775490625, "black_response": 5e-1,
                         "refresh_rate_hz": 59.94})",
                     panelFile(realPanel(kAboveTheMidpoint, 0.5f, 0, "office"), 59.94)}),
    [](const testing::TestParamInfo<GoodFileCase>& info) { return std::string(info.param.name); });

using namespace std::string_view_literals;

struct BadFileCase {
  const char* name;
  // The field is a string_view so that the cases built with the sv suffix keep the bytes after an
  // embedded NUL. A const char* would end at the first NUL and hide the garbage from the parser.
  std::string_view text;  // NULs included
  const char* message;    // after "cannot read panel office.json: "
};

class BadPanelFiles : public testing::TestWithParam<BadFileCase> {};

// A parse that returns fails through FAIL(). An exception of any other type escapes the catch and
// fails the test too. The whole message is compared, so the prefix with the bare file name is part
// of what is checked.
TEST_P(BadPanelFiles, AreRefusedInOneLineNamingTheFileAndTheField) {
  try {
    parsePanelFile(GetParam().text, "office.json");
    FAIL() << "accepted";
  } catch (const PanelFileError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("cannot read panel office.json: ") + GetParam().message);
  }
}

// Columns count bytes from 1 on their line. In TwoObjects, column 35 is the second '{', so content
// after the object is refused. In BytesAfterANul, column 43 is the NUL itself, right after the
// closing brace at column 42. Quoted field names escape their control bytes as text: the NUL
// becomes the four characters \x00, and CR LF become \r\n.
INSTANTIATE_TEST_SUITE_P(
    Panels, BadPanelFiles,
    testing::Values(
        BadFileCase{"NotJson", "{\"gray_response\": 0.5,\n \"black_response\" 0.5}",
                    "the file is not valid JSON (line 2, column 21)"},
        BadFileCase{"Empty", "", "the file is not valid JSON (line 1, column 1)"},
        BadFileCase{"NotAnObject", "[0.5, 0.5]", "the file is not a JSON object"},
        BadFileCase{"TwoObjects", R"({"gray_gray": 3, "black_gray": 2} {})",
                    "the file is not valid JSON (line 1, column 35)"},
        BadFileCase{"FieldTwice", R"({"gray_gray": 3, "gray_gray": 4, "black_gray": 2})",
                    "the file gives gray_gray twice"},
        BadFileCase{"UnknownField", R"({"gray_gray": 3, "black_gray": 2, "speed": 5})",
                    "unknown field 'speed'; a panel has name, gray_response or gray_gray, "
                    "black_response or black_gray, overdrive_percent and refresh_rate_hz"},
        BadFileCase{"NoGray", R"({"black_gray": 2})",
                    "no gray_response (0.01..1) or gray_gray (3..12)"},
        BadFileCase{"NoBlack", R"({"gray_response": 0.5})",
                    "no black_response (0.01..1) or black_gray (2..11)"},
        BadFileCase{"Both", R"({"gray_response": 0.5, "gray_gray": 4, "black_gray": 2})",
                    "give gray_response or gray_gray, not both"},
        BadFileCase{"ResponseAboveOne", R"({"gray_response": 1.5, "black_gray": 2})",
                    "gray_response must be 0.01..1, not 1.5"},
        BadFileCase{"ResponseBelowTheLeast", R"({"gray_gray": 3, "black_response": 0.00999})",
                    "black_response must be 0.01..1, not 0.00999"},
        BadFileCase{"ResponseZero", R"({"gray_response": 0, "black_gray": 2})",
                    "gray_response must be 0.01..1, not 0"},
        BadFileCase{"ResponseAsText", R"({"gray_response": "0.5", "black_gray": 2})",
                    "gray_response must be a number 0.01..1, not a text"},
        BadFileCase{"PositionOutOfRange", R"({"gray_gray": 13, "black_gray": 2})",
                    "gray_gray must be 3..12, not 13"},
        BadFileCase{"PositionNotWhole", R"({"gray_gray": 3, "black_gray": 2.5})",
                    "black_gray must be a whole number 2..11, not 2.5"},
        BadFileCase{"OverdriveOutOfRange",
                    R"({"gray_gray": 3, "black_gray": 2, "overdrive_percent": -5})",
                    "overdrive_percent must be 0..400, not -5"},
        BadFileCase{"RefreshRateZero", R"({"gray_gray": 3, "black_gray": 2, "refresh_rate_hz": 0})",
                    "refresh_rate_hz must be 1..1000, not 0"},
        // Below 1 Hz, a frame's milliseconds outgrow what JSON holds.
        BadFileCase{"RefreshRateBelowOneHertz",
                    R"({"gray_gray": 3, "black_gray": 2, "refresh_rate_hz": 0.999})",
                    "refresh_rate_hz must be 1..1000, not 0.999"},
        BadFileCase{"RefreshRateTiny",
                    R"({"gray_gray": 3, "black_gray": 2, "refresh_rate_hz": 1e-306})",
                    "refresh_rate_hz must be 1..1000, not 1e-306"},
        BadFileCase{"RefreshRateNull",
                    R"({"gray_gray": 3, "black_gray": 2, "refresh_rate_hz": null})",
                    "refresh_rate_hz must be a number 1..1000, not another kind of value"},
        // The parser would take a NUL for the end and leave what follows unread.
        BadFileCase{"BytesAfterANul", "{\"gray_response\":0.9,\"black_response\":0.7}\0garbage"sv,
                    "the file is not valid JSON (line 1, column 43)"},
        BadFileCase{"ANulBetweenFields", "{\"gray_response\":0.9,\n\0\"black_response\":0.7}"sv,
                    "the file is not valid JSON (line 2, column 1)"},
        // What a message quotes stays on one line and whole.
        BadFileCase{"UnknownFieldWithANul", R"({"gray_gray": 3, "black_gray": 2, "a\u0000b": 1})",
                    "unknown field 'a\\x00b'; a panel has name, gray_response or gray_gray, "
                    "black_response or black_gray, overdrive_percent and refresh_rate_hz"},
        BadFileCase{"FieldTwiceWithALineBreak",
                    R"({"gray_gray": 3, "black_gray": 2, "a\r\nb": 1, "a\r\nb": 2})",
                    "the file gives a\\r\\nb twice"},
        BadFileCase{"NameEmpty", R"({"gray_gray": 3, "black_gray": 2, "name": ""})",
                    "name must be a text of 1..80 bytes without control characters"},
        BadFileCase{"NameWithANewline", R"({"gray_gray": 3, "black_gray": 2, "name": "a\nb"})",
                    "name must be a text of 1..80 bytes without control characters"},
        BadFileCase{"NameNotText", R"({"gray_gray": 3, "black_gray": 2, "name": {"x": 1}})",
                    "name must be a text of 1..80 bytes without control characters, not another "
                    "kind of value"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// Each file is written with panelFileText and parsed back under another path. Equality holds only
// if the quotes inside a name survive escaping and every float is written with enough digits to
// read back to the same single. That covers kAboveTheMidpoint, 0.0100000007f and 0.123456791f, as
// well as the rates 59.94 and 1000.
TEST(PanelFileText, ReadsBackAsTheSamePanel) {
  for (const PanelFile& file :
       {panelFile(realPanel(0.955f, 0.7f, 35, "Office \"27\""), 144),
        panelFile(realPanel(kAboveTheMidpoint, 0.0100000007f, 400, "slow"), 59.94),
        panelFile(named({12, 2}, "sliders")), [] {
          // The third value of the braced setting is the overdrive percent. The panel mixes slider
          // black with a real gray response, and the rate is 1000, the top of the allowed range.
          PanelFile file = panelFile(named({7, 11, 10}, "mixed"), 1000);
          file.panel.grayResponse = 0.123456791f;
          return file;
        }()}) {
    const std::string text = panelFileText(file);
    EXPECT_EQ(parsePanelFile(text, "x.json"), file) << text;
  }
  // Pins the exact layout: two-space indent, the fields in the order name, gray_response,
  // black_response, overdrive_percent, refresh_rate_hz, and a trailing newline. 0.955f is written
  // as 0.955, not as the longer exact decimal of that single.
  EXPECT_EQ(panelFileText(panelFile(realPanel(0.955f, 0.7f, 35, "Office 27"), 144)),
            "{\n  \"name\": \"Office 27\",\n  \"gray_response\": 0.955,\n"
            "  \"black_response\": 0.7,\n  \"overdrive_percent\": 35,\n"
            "  \"refresh_rate_hz\": 144\n}\n");
}

// The message for a missing file ends with the system's text for the failed open. The inner
// EXPECT_EQ checks that text, and the rethrow lets EXPECT_THROW confirm the exception type.
TEST(LoadPanelFile, NamesTheFileItCannotRead) {
  const std::filesystem::path folder = testing::TempDir();
  const std::string missing = (folder / "no-such-panel.json").string();
  EXPECT_THROW(
      {
        try {
          loadPanelFile(missing);
        } catch (const PanelFileError& error) {
          EXPECT_EQ(std::string(error.what()),
                    "cannot read panel " + missing + ": No such file or directory");
          throw;
        }
      },
      PanelFileError);
  // A name field of 70,000 spaces must be refused. Only the exception type is checked here, not
  // the message.
  const std::string longFile = (folder / "long-panel.json").string();
  {
    // The inner block closes the stream, which flushes the text to disk before loadPanelFile opens
    // the file.
    std::ofstream stream(longFile);
    stream << "{\"gray_gray\": 3, \"black_gray\": 2, \"name\": \"" << std::string(70000, ' ')
           << "\"}";
  }
  EXPECT_THROW(loadPanelFile(longFile), PanelFileError);
  std::remove(longFile.c_str());
}

TEST(LoadPanelFile, ReadsAPanelAndNamesItAfterTheFile) {
  const std::string path = (std::filesystem::path(testing::TempDir()) / "Desk 24.json").string();
  {
    std::ofstream stream(path);
    stream << R"({"gray_response": 0.8, "black_response": 0.6, "overdrive_percent": 20})";
  }
  // The file's stem keeps its space, so the panel is named "Desk 24". The text gives no
  // refresh_rate_hz, so the rate is the default 60.
  EXPECT_EQ(loadPanelFile(path), panelFile(realPanel(0.8f, 0.6f, 20, "Desk 24")));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tftsim
