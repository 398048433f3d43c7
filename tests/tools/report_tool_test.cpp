// tftsim-report run as a process, as a script would run it: its options against the setting they
// name, its outputs against the libraries called directly, and its errors. The conventions every
// program shares are program_conventions_test's.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/match_text.h"
#include "analysis/measured_panel.h"
#include "analysis/panel_match.h"
#include "analysis/panel_report.h"
#include "analysis/report_formats.h"
#include "analysis/report_text.h"
#include "core/light_curve.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "figures/cad_heatmap.h"
#include "figures/edge_chart.h"
#include "figures/response_heatmap.h"

namespace tftsim {
namespace {

// The exit status and both output streams of one finished tftsim-report run.
struct Outcome {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

// Two temporary folders per test. dir_ holds inputs and outputs, and runtime_ is handed to the
// program as its runtime folder.
class ReportTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(runtime_.isValid());
  }

  // Starts the program with the test's environment plus extra and waits up to 60 seconds. When
  // standardOutputFile is named, the program's standard output goes to that file rather than into
  // Outcome::out.
  Outcome report(const QStringList& arguments, const QString& standardOutputFile = {},
                 const QProcessEnvironment& extra = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Entries in extra override inherited ones of the same name.
    environment.insert(extra);
    // Qt warns on standard error when it has no runtime folder; the messages here are the
    // program's.
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    process.setProcessEnvironment(environment);
    if (!standardOutputFile.isEmpty()) {
      // Only when a file is named; the /dev/full test uses this.
      process.setStandardOutputFile(standardOutputFile);
    }
    process.start(TFTSIM_REPORT_PATH, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  QString path(const char* name) const { return dir_.filePath(name); }

  // Reads a file in dir_, or returns an empty array when it cannot be opened.
  QByteArray contents(const char* name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QTemporaryDir runtime_;
};

// Converts to std::string so gtest prints a differing text readably.
std::string text(const QByteArray& bytes) { return bytes.toStdString(); }

// One parameter set. name becomes the test's name and arguments are what the program gets. setting
// and measurement are what the library is called with directly to build the expected outputs.
struct ArgumentCase {
  const char* name;
  QStringList arguments;
  ModelSetting setting;
  Measurement measurement;
};

class ReportArguments : public ReportTool, public testing::WithParamInterface<ArgumentCase> {};

// The options name the setting and the measurement; every output is the library's, byte for
// byte: the text on standard output, the JSON, the CSV and the two pictures.
TEST_P(ReportArguments, GiveTheLibrarysReportOfTheirSetting) {
  // Every output option is appended to the case's own arguments, so one run writes all five
  // outputs.
  QStringList arguments = GetParam().arguments;
  arguments << "--json" << path("r.json") << "--csv" << path("r.csv") << "--heatmap"
            << path("h.png") << "--edges" << path("e.png") << "--cad-heatmap" << path("c.png");
  const Outcome run = report(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // A successful run writes nothing to standard error.
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  // The expected report comes straight from the library for the case's setting and measurement.
  const PanelReport expected = panelReport(GetParam().setting, GetParam().measurement);
  EXPECT_EQ(text(run.out), reportText(expected));
  EXPECT_EQ(text(contents("r.json")), reportsJson({&expected, 1}, false));
  EXPECT_EQ(text(contents("r.csv")), reportsCsv({&expected, 1}));
  const QImage heatmap(path("h.png"));
  const QImage edges(path("e.png"));
  // The pictures are compared by size only. The heatmap's height depends on the report.
  EXPECT_EQ(heatmap.size(), QSize(kHeatmapWidth, heatmapHeight(expected)));
  EXPECT_EQ(edges.size(), QSize(kEdgeChartWidth, kEdgeChartHeight));
  EXPECT_EQ(QImage(path("c.png")).size(), QSize(kCadHeatmapWidth, kCadHeatmapHeight));
}

// The mapping the cases pin down: --threshold N gives Threshold::percent(N) and --tolerance N
// gives Threshold::levels(N). Options left out keep the defaults, so speed 5 and sliders 7 and 8
// wherever not named. --gamma srgb gives kSrgbGamma.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReportArguments,
    testing::Values(
        ArgumentCase{"Defaults", {}, {}, {}},
        ArgumentCase{"SlowPanelWithStalls",
                     {"--gray-gray", "12", "--black-gray=11", "--threshold", "3", "--speed", "9"},
                     {{12, 11}, {9}},
                     {60, Threshold::percent(3)}},
        ArgumentCase{"ToleranceAt120Hz",
                     {"--tolerance", "5", "--refresh-rate=120", "--gray-gray", "4", "--speed", "1"},
                     {{4, 8}, {1}},
                     {120, Threshold::levels(5)}},
        ArgumentCase{"InstantPanelAtAFractionalRate",
                     {"--gray-gray", "3", "--black-gray", "2", "--refresh-rate", "59.94",
                      "--threshold", "2.5"},
                     {{3, 2}, {5}},
                     {59.94, Threshold::percent(2.5)}},
        ArgumentCase{"StrobedAtHalfDuty", {"--duty", "50", "--speed", "7"}, {{7, 8}, {7, 50}}, {}},
        ArgumentCase{"Overdriven", {"--overdrive", "100"}, {{7, 8, 100}, {5}}, {}},
        ArgumentCase{"OverdrivenStrobedWithATolerance",
                     {"--overdrive=400", "--gray-gray", "10", "--duty", "50", "--tolerance", "3"},
                     {{10, 8, 400}, {5, 50}},
                     {60, Threshold::levels(3)}},
        ArgumentCase{"StrobedSlowPanelWithStalls",
                     {"--gray-gray", "12", "--duty=12.5", "--threshold", "3", "--speed", "10"},
                     {{12, 8}, {10, 12.5}},
                     {60, Threshold::percent(3)}},
        ArgumentCase{
            "GammaOverdriven",
            {"--gamma", "2.2", "--overdrive", "100"},
            {{7, 8, 100}, {5, 100, Direction::Right, std::nullopt, 0, kNoStrobePhase, 2.2}},
            {}},
        ArgumentCase{
            "SrgbStrobedWithATolerance",
            {"--gamma=srgb", "--duty", "50", "--tolerance", "5", "--refresh-rate", "144"},
            {{7, 8}, {5, 50, Direction::Right, std::nullopt, 0, kNoStrobePhase, kSrgbGamma}},
            {144, Threshold::levels(5)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sweep at speed 4 checks three outputs. The JSON is written with reportsJson's second
// argument true, the CSV as for a single report, and standard output from sweepText instead of
// reportText.
TEST_F(ReportTool, AllSettingsWritesTheHundredReportsInOrder) {
  const Outcome run = report(
      {"--all-settings", "--speed", "4", "--json", path("all.json"), "--csv", path("all.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<PanelReport> expected = everySettingReports({4}, {});
  EXPECT_EQ(text(contents("all.json")), reportsJson(expected, true));
  EXPECT_EQ(text(contents("all.csv")), reportsCsv(expected));
  EXPECT_EQ(text(run.out), sweepText(expected));
}

// Drawing starts Qt, which takes the user's locale; the figures still read 47.4, never 47,4.
TEST_F(ReportTool, TheFiguresReadTheSameInAnyLocale) {
  QProcess define;
  // localedef compiles a German locale into the temporary folder, so the test does not depend on
  // installed locales. If localedef is missing, the ASSERT below fails the test.
  define.start("localedef", {"-i", "de_DE", "-f", "UTF-8", path("de_DE.UTF-8")});
  ASSERT_TRUE(define.waitForFinished(60000));
  ASSERT_EQ(define.exitCode(), 0) << define.readAllStandardError().toStdString();
  QProcessEnvironment german;
  // LOCPATH makes the C library look for locales in that folder. LC_ALL selects the German one for
  // every category, and its decimal separator is a comma.
  german.insert("LOCPATH", dir_.path());
  german.insert("LC_ALL", "de_DE.UTF-8");
  // --heatmap makes the run draw. The text and the CSV must still be the library's own bytes.
  const Outcome run = report({"--heatmap", path("h.png"), "--csv", path("r.csv")}, {}, german);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const PanelReport expected = panelReport(ModelSetting{}, {});
  EXPECT_EQ(text(run.out), reportText(expected));
  EXPECT_EQ(text(contents("r.csv")), reportsCsv({&expected, 1}));
}

// "-" sends the JSON to standard output, which then carries the JSON instead of the text report.
TEST_F(ReportTool, JsonGoesToStandardOutputInsteadOfTheText) {
  const Outcome run = report({"--json", "-", "--csv", path("r.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const PanelReport expected = panelReport(ModelSetting{}, {});
  EXPECT_EQ(text(run.out), reportsJson({&expected, 1}, false));
  EXPECT_EQ(text(contents("r.csv")), reportsCsv({&expected, 1}));
}

// A backlight lit for the whole refresh is the report that knows no duty: every file and standard
// output byte for byte, whatever else is asked.
TEST_F(ReportTool, AFullDutyGivesTheBytesOfAReportWithoutOne) {
  // Defaults, a slow panel with a threshold, a tolerance at 120 Hz, and the all-settings sweep.
  const QStringList cases[] = {
      {},
      {"--gray-gray", "12", "--speed", "9", "--threshold", "3"},
      {"--tolerance", "5", "--refresh-rate", "120", "--speed", "1"},
      {"--all-settings", "--speed", "4"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // The sweep refuses picture outputs (see BadArgumentsExitWithTwoAndTheUsage), so pictures are
    // asked for only in the other cases.
    const bool pictures = !arguments.contains("--all-settings");
    // Builds the output options for one run. Every file is named by tag, so the plain and full
    // runs write separate files.
    const auto outputs = [&](const char* tag) {
      QStringList files{"--json", path((std::string(tag) + ".json").c_str()), "--csv",
                        path((std::string(tag) + ".csv").c_str())};
      if (pictures) {
        files << "--heatmap" << path((std::string(tag) + "-h.png").c_str()) << "--edges"
              << path((std::string(tag) + "-e.png").c_str());
      }
      return files;
    };
    const Outcome plain = report(QStringList(arguments) << outputs("plain"));
    const Outcome full = report(QStringList(arguments) << "--duty"
                                                       << "100" << outputs("full"));
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_EQ(full.out, plain.out);
    for (const char* name : {".json", ".csv", "-h.png", "-e.png"}) {
      // Picture suffixes are the ones starting with '-', and they are skipped for the sweep.
      if (!pictures && name[0] == '-') continue;
      SCOPED_TRACE(name);
      const QByteArray expected = contents((std::string("plain") + name).c_str());
      // A missing plain file would read as empty and match a missing full file. This check stops
      // that passing.
      EXPECT_FALSE(expected.isEmpty());
      EXPECT_EQ(contents((std::string("full") + name).c_str()), expected);
    }
  }
}

TEST_F(ReportTool, BadArgumentsExitWithTwoAndTheUsage) {
  // Cases include several sorts of input. Speed and pixels per second together, or a rate that
  // gives no whole speed. --match-mean out of reach or combined with --panel, and --save-panel
  // with nothing to save. Rates below 1 Hz, a threshold of 50, 0 or "10%", and tolerances 0, 26 or
  // 2.5. Threshold and tolerance together, the sweep with sliders or pictures, and two outputs on
  // standard output. Pictures not named .png and figure scales 0.2, 9 or "big". Also gamma 0.5,
  // and gamma with a strobe phase.
  const QStringList cases[] = {
      {"--speed", "0"},
      {"--speed=1001"},
      {"--speed", "5", "--pixels-per-second", "300"},
      {"--pixels-per-second", "960", "--refresh-rate", "144"},
      {"--match-mean", "0.1"},
      {"--match-mean", "5", "--panel", "x.json"},
      {"--save-panel", "p.json"},
      {"--gray-gray", "2"},
      {"--black-gray", "12"},
      {"--refresh-rate", "0"},
      {"--refresh-rate", "fast"},
      // Below 1 Hz a frame's milliseconds outgrow what JSON holds.
      {"--refresh-rate", "0.5"},
      {"--refresh-rate", "0.000000000000000000000000000000000000001"},
      {"--threshold", "50"},
      {"--threshold", "0"},
      {"--threshold", "10%"},
      {"--tolerance", "0"},
      {"--tolerance", "26"},
      {"--tolerance", "2.5"},
      {"--threshold", "10", "--tolerance", "5"},
      {"--all-settings", "--gray-gray", "7"},
      {"--all-settings", "--edges", "e.png"},
      {"--csv", "-", "--edges", "-"},
      {"--colour"},
      {"report.json"},
      {"--all-settings=yes"},
      {"--csv"},
      {"--csv", path("out.json")},  // two outputs in one file
      // A picture's name says PNG, as tftsim-render's do.
      {"--heatmap", path("h.bmp")},
      {"--edges", path("e")},
      {"--edges", path("e.svgz")},
      {"--heatmap", path("h.png"), "--figure-scale", "0.2"},
      {"--heatmap", path("h.png"), "--figure-scale", "9"},
      {"--heatmap", path("h.png"), "--figure-scale", "big"},
      {"--cad-heatmap", path("c.bmp")},
      {"--all-settings", "--cad-heatmap", path("c.png")},
      {"--cad-heatmap", "-", "--csv", "-"},
      {"--gamma", "0.5"},
      {"--gamma", "2.2", "--strobe-phase", "50"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // --json out.json is added to every case, so the checks below show that a refused run writes
    // no report.
    const Outcome run = report(QStringList(arguments) << "--json" << path("out.json"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("tftsim-report: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report"));
    // Nothing goes to standard output either; the usage is written to standard error.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.json")));
    // Removed in case a run did write it, so one wrong case does not also fail the ones after it.
    QFile::remove(path("out.json"));
  }
}

TEST_F(ReportTool, AllSettingsTakeTheOverdrive) {
  // The sweep takes --overdrive: the expectation passes 50 as everySettingReports' third argument,
  // and the text names the strength.
  const Outcome run = report({"--all-settings", "--overdrive", "50", "--csv", path("all.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const std::vector<PanelReport> expected = everySettingReports({}, {}, 50);
  EXPECT_EQ(text(contents("all.csv")), reportsCsv(expected));
  EXPECT_EQ(text(run.out), sweepText(expected));
  EXPECT_TRUE(run.out.contains("overdrive 50 %"));
}

TEST_F(ReportTool, BadOverdrivesAreUsageErrorsThatGiveTheRange) {
  // The same messages tftsim-render gives for --overdrive, plus an empty value, which is quoted as
  // ''.
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "--overdrive must be 0..400, not -1"},
      {"401", "--overdrive must be 0..400, not 401"},
      {"1.5", "--overdrive needs a whole number 0..400, not '1.5'"},
      {"strong", "--overdrive needs a whole number 0..400, not 'strong'"},
      {"", "--overdrive needs a whole number 0..400, not ''"},
  };
  for (const auto& [overdrive, message] : cases) {
    SCOPED_TRACE(overdrive);
    const Outcome run = report({"--overdrive", overdrive, "--json", path("out.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-report: ") + message + "\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report"));
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.json")));
  }
}

TEST_F(ReportTool, BadDutiesAreUsageErrorsThatNameTheValue) {
  // Duties run 1..100, and 0.99 falls below. An exponent form like 1e2 is refused as not a number
  // even though it comes to 100, and so is a comma list.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "--duty must be 1..100, not 0"},       {"101", "--duty must be 1..100, not 101"},
      {"0.99", "--duty must be 1..100, not 0.99"}, {"half", "--duty needs a number, not 'half'"},
      {"-50", "--duty must be 1..100, not -50"},   {"50,25", "--duty needs a number, not '50,25'"},
      {"1e2", "--duty needs a number, not '1e2'"},
  };
  for (const auto& [duty, message] : cases) {
    SCOPED_TRACE(duty);
    const Outcome run = report({"--duty", duty, "--json", path("out.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QByteArray("tftsim-report: ") + message + "\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report"));
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.json")));
  }
}

TEST_F(ReportTool, AnOutputThatCannotBeWrittenWritesNothing) {
  // kept.json holds earlier content, to show that a failed run leaves existing files as they were.
  QFile previous(path("kept.json"));
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("the previous report\n");
  previous.close();
  // The CSV's folder does not exist, so not every output can be written. The JSON and the heatmap,
  // both writable on their own, must not be written either.
  const Outcome run = report({"--json", path("kept.json"), "--heatmap", path("h.png"), "--csv",
                              path("no-such-folder/r.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.startsWith("tftsim-report: cannot write " +
                                 path("no-such-folder/r.csv").toUtf8() + ": Invalid filename"))
      << run.err.toStdString();
  // One line, starting with the name of the file that could not be written.
  EXPECT_EQ(run.err.count('\n'), 1);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_EQ(contents("kept.json"), "the previous report\n");
  EXPECT_FALSE(QFile::exists(path("h.png")));
}

// A pipe or a device takes a picture whatever its name says, and so does standard output.
TEST_F(ReportTool, PicturesGoToDevicesAndStandardOutput) {
  // /dev/null does not end in .png yet is accepted, because it is a device.
  const Outcome device = report({"--heatmap", "/dev/null"});
  EXPECT_EQ(device.exitCode, 0) << text(device.err);
  const Outcome standardOutput = report({"--edges", "-"});
  EXPECT_EQ(standardOutput.exitCode, 0) << text(standardOutput.err);
  // Every PNG file starts with a 0x89 byte followed by "PNG".
  EXPECT_TRUE(standardOutput.out.startsWith("\x89PNG"));
}

TEST_F(ReportTool, AFullStandardOutputIsAnError) {
  // Every write to /dev/full fails for lack of space, so printing the default text report must end
  // with status 1.
  const Outcome run = report({}, "/dev/full");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.startsWith("tftsim-report: cannot write standard output"))
      << run.err.toStdString();
}

// Writes bytes to a file. As in writeText in the render tests, the ASSERT returns only from this
// helper.
void writeFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A panel file's panel, refresh rate and overdrive, with the options that replace the last two.
TEST_F(ReportTool, APanelFileGivesTheReportOfItsPanel) {
  writeFile(path("office.json"), R"({"name": "Office 27", "gray_response": 0.955,
      "black_response": 0.7, "overdrive_percent": 35, "refresh_rate_hz": 144})");
  PanelSetting panel;
  panel.grayResponse = 0.955f;
  panel.blackResponse = 0.7f;
  panel.overdrivePercent = 35;
  panel.name = "Office 27";
  const Outcome run = report({"--panel", path("office.json")});
  ASSERT_EQ(run.exitCode, 0) << text(run.err);
  // With no rate or threshold options, the report uses the file's 144 Hz and a 10 percent
  // threshold.
  const PanelReport expected = panelReport({panel, {}}, {144, Threshold::percent(10)});
  EXPECT_EQ(text(run.out), reportText(expected));
  EXPECT_NE(text(run.out).find("Office 27 (gray response 0.955, black response 0.7)"),
            std::string::npos);
  // --overdrive 0 and --refresh-rate 60 replace the file's 35 % and 144 Hz.
  const Outcome replaced = report(
      {"--panel", path("office.json"), "--overdrive", "0", "--refresh-rate", "60", "--json", "-"});
  ASSERT_EQ(replaced.exitCode, 0) << text(replaced.err);
  // At another rate the file's responses hold in time: the figures are those of the responses
  // converted to it, and the file's own are named.
  panel.overdrivePercent = 0;
  // setAtHz 144 marks the responses as those of a 144 Hz panel. The JSON holds gray_gray as null
  // because the panel is given by responses, not sliders.
  panel.setAtHz = 144;
  const PanelReport plain = panelReport({panel, {}}, {});
  EXPECT_EQ(text(replaced.out), reportsJson({&plain, 1}, false));
  EXPECT_NE(text(replaced.out).find("\"gray_gray\":null"), std::string::npos);
  // The same figures come from converting the responses by hand with responseAtRate and reporting
  // the result as a panel at the default rate.
  PanelSetting converted;
  converted.grayResponse = responseAtRate(0.955f, 144, 60);
  converted.blackResponse = responseAtRate(0.7f, 144, 60);
  const PanelReport at60 = panelReport({converted, {}}, {});
  // An equal mean and equal 0 to 255 response frames show that setAtHz comes to the same as the
  // hand conversion.
  EXPECT_EQ(plain.summary.meanResponseMs, at60.summary.meanResponseMs);
  EXPECT_EQ(plain.transition(0, 255).responseFrames, at60.transition(0, 255).responseFrames);
}

TEST_F(ReportTool, ABadPanelFileExitsWithOneInOneLine) {
  // speed is not one of the fields a panel file may hold.
  writeFile(path("bad.json"), R"({"gray_response": 0.5, "black_gray": 8, "speed": 5})");
  const Outcome run = report({"--panel", path("bad.json"), "--json", path("out.json")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(text(run.err), "tftsim-report: cannot read panel " + path("bad.json").toStdString() +
                               ": unknown field 'speed'; a panel has name, gray_response or "
                               "gray_gray, black_response or black_gray, overdrive_percent and "
                               "refresh_rate_hz\n");
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_FALSE(QFile::exists(path("out.json")));
}

// What no JSON holds is never written: a panel measured below 1 Hz is refused with the file's
// one line, and its report is not written.
TEST_F(ReportTool, APanelFileOfATinyRefreshRateIsRefused) {
  // The refresh rate is far below 1 Hz, and the file's allowed range is 1..1000.
  writeFile(path("slow.json"), R"({"gray_gray": 7, "black_gray": 8, "refresh_rate_hz": 1e-306})");
  const Outcome run = report({"--panel", path("slow.json"), "--json", path("out.json")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(text(run.err), "tftsim-report: cannot read panel " + path("slow.json").toStdString() +
                               ": refresh_rate_hz must be 1..1000, not 1e-306\n");
  EXPECT_FALSE(QFile::exists(path("out.json")));
}

// The bytes of a literal, NULs included.
template <std::size_t N>
QByteArray withNuls(const char (&text)[N]) {
  // N counts the literal's terminating NUL. N - 1 keeps every byte before it, embedded NULs
  // included, where a QByteArray built from a plain char pointer would stop at the first NUL.
  return QByteArray(text, N - 1);
}

// Bytes after a NUL are no JSON, and a message shows what it quotes escaped, on one line.
TEST_F(ReportTool, FilesWithControlCharactersAreRefusedInOneWholeLine) {
  struct Case {
    const char* file;
    QByteArray bytes;
    QStringList arguments;
    std::string message;  // after "tftsim-report: cannot read panel|measurement FILE: "
  };
  const Case cases[] = {
      {"nul.json",
       withNuls("{\"gray_gray\":7,\"black_gray\":8}\0garbage"),
       {"--panel"},
       "the file is not valid JSON (line 1, column 31)"},
      {"key.json",
       R"({"gray_gray":7,"black_gray":8,"a\u0000b\r\nc":1})",
       {"--panel"},
       R"(unknown field 'a\x00b\r\nc'; a panel has name, gray_response or gray_gray, )"
       "black_response or black_gray, overdrive_percent and refresh_rate_hz"},
      {"nul.csv",
       withNuls("from,to,response_ms\n0,255,5\0x\n"),
       {"--match"},
       R"(line 2: response_ms must be a number of ms of at least 0, or empty, not '5\x00x')"},
      {"break.csv",
       "from,to,response_ms\n0,\"25\n5\",5\n",
       {"--match"},
       R"(line 2: to must be a level 0..255, not '25\n5')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    writeFile(path(c.file), c.bytes);
    const Outcome run = report(c.arguments + QStringList{path(c.file), "--json", path("out.json")});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the kind of file by the option that read it.
    const std::string kind = c.arguments.front() == "--panel" ? "panel " : "measurement ";
    EXPECT_EQ(text(run.err), "tftsim-report: cannot read " + kind + path(c.file).toStdString() +
                                 ": " + c.message + "\n");
    EXPECT_FALSE(QFile::exists(path("out.json")));
  }
}

TEST_F(ReportTool, PanelsAndMatchesRefuseOptionsThatSayOtherwise) {
  writeFile(path("p.json"), R"({"gray_gray": 5, "black_gray": 4})");
  writeFile(path("m.csv"), "from,to,response_ms\n0,255,5\n255,0,4\n51,204,6\n");
  // Cases: a panel file with a slider option or with the sweep, and --match with a panel, any
  // model option, a picture or --osrtt. Also --osrtt with the sweep, and --save-panel with nothing
  // matched.
  const QStringList cases[] = {
      {"--panel", path("p.json"), "--gray-gray", "7"},
      {"--panel", path("p.json"), "--all-settings"},
      {"--match", path("m.csv"), "--panel", path("p.json")},
      {"--match", path("m.csv"), "--black-gray", "3"},
      {"--match", path("m.csv"), "--overdrive", "20"},
      {"--match", path("m.csv"), "--speed", "3"},
      {"--match", path("m.csv"), "--edges", path("e.png")},
      {"--match", path("m.csv"), "--osrtt", path("o.csv")},
      {"--match", path("m.csv"), "--gamma", "2.2"},
      {"--match", path("m.csv"), "--cad-heatmap", path("c.png")},
      {"--all-settings", "--osrtt", path("o.csv")},
      {"--save-panel", path("s.json")},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome run = report(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report")) << text(run.err);
    // A refused run creates neither the saved panel nor the OSRTT file.
    EXPECT_FALSE(QFile::exists(path("s.json")));
    EXPECT_FALSE(QFile::exists(path("o.csv")));
  }
}

// A panel's report in OSRTT's layout at 144 Hz is a measurement of it: matched back, the panel
// takes the file's name for the monitor, its refresh rate and tolerance, each of which an option
// may override, and the panel saved reports the same figures.
TEST_F(ReportTool, AnOsrttFileOfAPanelMatchesItBack) {
  // Writes an OSRTT-layout CSV of a known panel at 144 Hz with tolerance 5; the next run matches
  // it back and saves the panel.
  ASSERT_EQ(report({"--gray-gray", "9", "--black-gray", "5", "--overdrive", "60", "--refresh-rate",
                    "144", "--tolerance", "5", "--osrtt", path("FINAL-DATA-OSRTT.csv")})
                .exitCode,
            0);
  const Outcome run = report({"--match", path("FINAL-DATA-OSRTT.csv"), "--save-panel",
                              path("mine.json"), "--json", path("match.json")});
  ASSERT_EQ(run.exitCode, 0) << text(run.err);
  // The expected side parses and matches the same file in-process.
  const MeasuredPanel measured =
      parseMeasuredCsv(contents("FINAL-DATA-OSRTT.csv").toStdString(), "FINAL-DATA-OSRTT.csv");
  const Measurement measurement = measurementOf(measured, {});
  EXPECT_EQ(measurement.refreshRateHz, 144);
  // The tolerance of the first run is carried in the file, so the measurement's threshold counts
  // levels.
  EXPECT_EQ(measurement.threshold.kind(), Threshold::Kind::Levels);
  PanelMatch match = matchPanel(measured, measurement);
  // The expected name is set by hand before comparing. For this file it is the sliders' names; for
  // own.csv below it is "own".
  match.panel.name = "Gray-Gray 9, Black-Gray 5";
  EXPECT_EQ(text(run.out), matchText(match));
  EXPECT_EQ(contents("match.json").toStdString(), matchJson(match));
  // A cost below 0.05 ms: the matched panel reproduces the measurement closely.
  EXPECT_LT(match.costMs, 0.05);
  const PanelFile saved = parsePanelFile(contents("mine.json").toStdString(), "mine.json");
  // The saved file records the rate the panel was matched at.
  match.panel.setAtHz = 144;  // the file is set at the measurement's rate
  EXPECT_EQ(saved.panel, match.panel);
  EXPECT_EQ(saved.refreshRateHz, 144);
  // The run's settings give way to the options.
  const Outcome at60 = report({"--match", path("FINAL-DATA-OSRTT.csv"), "--refresh-rate", "60",
                               "--threshold", "10", "--json", "-"});
  ASSERT_EQ(at60.exitCode, 0) << text(at60.err);
  EXPECT_TRUE(at60.out.contains("\"refresh_rate_hz\":60")) << text(at60.out);
  // And the panel found, at 60 Hz, reports its deviation and compliance.
  const Outcome mine = report({"--panel", path("mine.json"), "--refresh-rate", "60"});
  ASSERT_EQ(mine.exitCode, 0) << text(mine.err);
  const PanelReport expected = panelReport({saved.panel, {}}, {60});
  EXPECT_EQ(text(mine.out), reportText(expected));
  EXPECT_NE(text(mine.out).find("mean CAD"), std::string::npos);
}

// A report's CSV as the measurement: its refresh rate and threshold hold, an option that
// disagrees is refused, and the panel saved reports the same figures.
TEST_F(ReportTool, AReportsCsvMatchesItselfAndSavesItsPanel) {
  ASSERT_EQ(report({"--gray-gray", "9", "--black-gray", "5", "--refresh-rate", "120", "--tolerance",
                    "3", "--csv", path("own.csv")})
                .exitCode,
            0);
  // The report's own CSV states its rate, so a different --refresh-rate is a usage error that
  // names the measurement's 120.
  const Outcome disagrees = report({"--match", path("own.csv"), "--refresh-rate", "60"});
  EXPECT_EQ(disagrees.exitCode, 2);
  EXPECT_NE(text(disagrees.err).find("disagrees with the measurement's refresh_rate_hz 120"),
            std::string::npos);
  const Outcome run = report(
      {"--match", path("own.csv"), "--save-panel", path("own.json"), "--json", path("match.json")});
  ASSERT_EQ(run.exitCode, 0) << text(run.err);
  const MeasuredPanel measured = parseMeasuredCsv(contents("own.csv").toStdString(), "own.csv");
  const Measurement measurement = measurementOf(measured, {});
  PanelMatch match = matchPanel(measured, measurement);
  match.panel.name = "own";
  EXPECT_EQ(text(run.out), matchText(match));
  EXPECT_EQ(contents("match.json").toStdString(), matchJson(match));
  EXPECT_LT(match.costMs, 0.05);
  const PanelFile saved = parsePanelFile(contents("own.json").toStdString(), "own.json");
  match.panel.setAtHz = 120;  // the file is set at the measurement's rate
  EXPECT_EQ(saved.panel, match.panel);
  EXPECT_EQ(saved.refreshRateHz, 120);
  // Reports the saved panel again with tolerance 3 and the CSV on standard output, the file
  // supplying 120 Hz. Every transition row must equal the original measurement's.
  const Outcome again = report({"--panel", path("own.json"), "--tolerance", "3", "--csv", "-"});
  ASSERT_EQ(again.exitCode, 0) << text(again.err);
  const MeasuredPanel remeasured = parseMeasuredCsv(again.out.toStdString(), "again.csv");
  // Checked first so the loop below stays within both vectors.
  ASSERT_EQ(remeasured.transitions.size(), measured.transitions.size());
  for (std::size_t i = 0; i < measured.transitions.size(); ++i) {
    EXPECT_EQ(remeasured.transitions[i], measured.transitions[i]);
  }
}

TEST_F(ReportTool, ABadMeasurementExitsWithOneAndWritesNothing) {
  writeFile(path("m.csv"), "from,to,response_ms\n0,255,5\n255,0,fast\n51,204,6\n");
  const Outcome run = report({"--match", path("m.csv"), "--save-panel", path("s.json")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(text(run.err), "tftsim-report: cannot read measurement " + path("m.csv").toStdString() +
                               ": line 3: response_ms must be a number of ms of at least 0, or "
                               "empty, not 'fast'\n");
  // The measurement is refused before any panel is saved.
  EXPECT_FALSE(QFile::exists(path("s.json")));
}

// Past the window's speeds the report gives the edges at the speed, the edges by speed as ever;
// a speed in pixels per second is the same report.
TEST_F(ReportTool, ReportsAtAnySpeedAlsoGivenInPixelsPerSecond) {
  ModelSetting setting;
  setting.motion.speed = 16;
  const PanelReport expected = panelReport(setting, {});
  // edgeWidthPx is optional and is dereferenced below, so its presence is asserted first.
  ASSERT_TRUE(expected.transition(0, 255).edgeWidthPx);
  // At speed 16 the 0 to 255 edge is wider than at the default speed.
  EXPECT_GT(*expected.transition(0, 255).edgeWidthPx,
            *panelReport({}, {}).transition(0, 255).edgeWidthPx);
  struct Case {
    QStringList arguments;
    // A reference; both reports it can name outlive the loop.
    const PanelReport& expected;
  };
  ModelSetting at144;
  at144.motion.speed = 8;
  const PanelReport expected144 = panelReport(at144, {144, Threshold::percent(10)});
  // 960 px/s at the default 60 Hz is 16 pixels per frame. 1152 px/s at 144 Hz is 1152 / 144 = 8,
  // with the default 10 percent threshold.
  const Case cases[] = {{{"--speed", "16"}, expected},
                        {{"--pixels-per-second", "960"}, expected},
                        {{"--pixels-per-second", "1152", "--refresh-rate", "144"}, expected144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Outcome run = report(QStringList(c.arguments) << "--json"
                                                        << "-");
    ASSERT_EQ(run.exitCode, 0) << text(run.err);
    EXPECT_EQ(text(run.out), reportsJson({&c.expected, 1}, false));
  }
}

TEST_F(ReportTool, ASpeedInPixelsPerSecondNamesTheTwoNearestWholeSpeeds) {
  // 960 / 144 = 6.67 is no whole speed, so the run is refused with the same message tftsim-render
  // gives.
  const Outcome run = report({"--pixels-per-second", "960", "--refresh-rate", "144"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.startsWith(
      "tftsim-report: 960 pixels per second is 6.67 pixels per frame at 144 Hz; the model moves "
      "whole pixels: --speed 6 (864 px/s) or --speed 7 (1008 px/s)\n"))
      << text(run.err);
  EXPECT_TRUE(run.out.isEmpty());
}

// One mean makes a panel whose report has that mean at that rate, saved at that rate.
TEST_F(ReportTool, MatchesOneMeanAndSavesThePanel) {
  // A 5 ms mean at 144 Hz: the panel is named from the mean and the rate, saved at 144 Hz, and
  // given no overdrive.
  const Outcome run =
      report({"--match-mean", "5", "--refresh-rate", "144", "--save-panel", path("gtg5.json")});
  ASSERT_EQ(run.exitCode, 0) << text(run.err);
  EXPECT_TRUE(run.out.startsWith("Panel: GtG 5 ms at 144 Hz\n")) << text(run.out);
  const PanelFile saved = loadPanelFile(path("gtg5.json").toStdString());
  EXPECT_EQ(saved.refreshRateHz, 144);
  EXPECT_EQ(saved.panel.name, "GtG 5 ms at 144 Hz");
  EXPECT_EQ(saved.panel.overdrivePercent, 0);
  // Reporting the saved panel at 144 Hz must give a mean within 0.05 ms of 5.
  const PanelReport again = panelReport({saved.panel, {}}, {144, Threshold::percent(10)});
  EXPECT_NEAR(*again.summary.meanResponseMs, 5, 0.05);
  // The default panel's ratio of the logarithms.
  const PanelSetting defaults;
  // ln(1 − black) / ln(1 − gray) of the matched panel equals the default panel's to within 1e-4.
  // The match scales both responses and keeps that ratio.
  EXPECT_NEAR(std::log1p(-*saved.panel.blackResponse) / std::log1p(-*saved.panel.grayResponse),
              std::log1p(-blackResponseOf(defaults)) / std::log1p(-grayResponseOf(defaults)), 1e-4);

  // At the default 60 Hz no panel of this kind comes within 0.05 ms of a 0.1 ms mean, which is a
  // usage error.
  const Outcome tooFast = report({"--match-mean", "0.1"});
  EXPECT_EQ(tooFast.exitCode, 2);
  EXPECT_TRUE(
      tooFast.err.startsWith("tftsim-report: --match-mean: no panel of this kind has a mean "
                             "response time within 0.05 ms of 0.1 ms at 60 Hz\n"))
      << text(tooFast.err);
  // 100000 ms is beyond any panel's mean. The message goes on to give the reachable range,
  // starting at 0.00.
  const Outcome tooSlow = report({"--match-mean", "100000"});
  EXPECT_EQ(tooSlow.exitCode, 2);
  EXPECT_TRUE(
      tooSlow.err.startsWith("tftsim-report: --match-mean: a mean response time of "
                             "100000 ms at 60 Hz is out of reach: a panel's mean is 0.00.."))
      << text(tooSlow.err);
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

// A fast 144 Hz panel, overdriven for that rate: run slower, the fixed strength overshoots and the
// variable one falls.
constexpr const char* kFastPanel =
    R"({"name": "Fast 24", "gray_response": 0.6, "black_response": 0.5, "overdrive_percent": 100,
        "refresh_rate_hz": 144})";

// Parses bytes as a JSON object. Invalid JSON or a non-object gives an empty object, so a failed
// parse shows up as missing fields.
QJsonObject jsonObject(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// Splits on newlines and drops empty pieces, so a trailing newline adds no line.
std::vector<QByteArray> lines(const QByteArray& bytes) {
  std::vector<QByteArray> result;
  for (const QByteArray& line : bytes.split('\n')) {
    if (!line.isEmpty()) result.push_back(line);
  }
  return result;
}

// Each row of the table is the report run at that rate, in that mode, alone: its JSON's figures,
// its CSV's rows and the strength in force.
TEST_F(ReportTool, EachRowByRefreshRateIsTheReportAtThatRateAlone) {
  writeFile(path("fast.json"), kFastPanel);
  // Four rates by two modes give 8 rows in by_refresh_rate. The CSV has one header and 30 rows per
  // report: 1 + 8 × 30 = 241 lines.
  const Outcome table =
      report({"--panel", path("fast.json"), "--refresh-rate", "48,60,100,144", "--overdrive-mode",
              "both", "--json", path("t.json"), "--csv", path("t.csv")});
  ASSERT_EQ(table.exitCode, 0) << text(table.err);
  const QJsonArray rows = jsonObject(contents("t.json"))["by_refresh_rate"].toArray();
  ASSERT_EQ(rows.size(), 8);
  const std::vector<QByteArray> tableCsv = lines(contents("t.csv"));
  ASSERT_EQ(tableCsv.size(), 1 + 8 * 30u);
  // The table's CSV adds two columns naming the mode and the strength in force.
  EXPECT_TRUE(tableCsv.front().endsWith(",overdrive_mode,overdrive_in_force_percent"));
  int row = 0;
  // Rows follow the rates in the order given, with fixed before variable in each. So row = rate
  // index × 2 + mode index: 48 Hz fixed is row 0 and variable row 1, and 144 Hz takes rows 6 and
  // 7.
  for (const char* rate : {"48", "60", "100", "144"}) {
    for (const char* mode : {"fixed", "variable"}) {
      SCOPED_TRACE(std::string(rate) + " Hz " + mode);
      const QJsonObject figures = rows[row].toObject();
      const Outcome alone =
          report({"--panel", path("fast.json"), "--refresh-rate", rate, "--overdrive-mode", mode,
                  "--json", "-", "--csv", path("a.csv")});
      ASSERT_EQ(alone.exitCode, 0) << text(alone.err);
      const QJsonObject single = jsonObject(alone.out);
      const QJsonObject summary = single["summary"].toObject();
      EXPECT_EQ(figures["refresh_rate_hz"].toDouble(), QByteArray(rate).toDouble());
      EXPECT_EQ(figures["overdrive_mode"].toString(), QString::fromLatin1(mode));
      // In the variable mode the table's overdrive_percent is the single report's
      // overdrive_in_force_percent; in the fixed mode it is its overdrive_percent.
      EXPECT_EQ(figures["overdrive_percent"],
                single[mode[0] == 'v' ? "overdrive_in_force_percent" : "overdrive_percent"]);
      for (const char* name :
           {"mean_response_ms", "mean_perceived_response_ms", "worst_overshoot_percent",
            "mean_cad_ms", "mean_refresh_compliance_percent"}) {
        EXPECT_EQ(figures[name], summary[name]) << name;
      }
      // The table counts transitions within one refresh, while the summary gives a fraction of the
      // 30. A fraction of 0.9 would be 27.
      EXPECT_EQ(figures["within_one_refresh"].toInt(),
                qRound(summary["within_one_refresh"].toDouble() * 30));
      // The CSV's rows of the rate and mode, without the two columns that name them where the
      // report alone does not.
      const std::vector<QByteArray> aloneCsv = lines(contents("a.csv"));
      ASSERT_EQ(aloneCsv.size(), 31u);
      // The ",mode,percent" ending every table row of this rate and mode, such as ",fixed,100".
      const QByteArray named =
          QByteArray(",") + mode + "," + QByteArray::number(figures["overdrive_percent"].toInt());
      for (int i = 0; i < 30; ++i) {
        // This report's block starts after the header, at 1 + row × 30.
        const QByteArray& fromTable = tableCsv[1 + row * 30 + i];
        ASSERT_TRUE(fromTable.endsWith(named)) << fromTable.toStdString();
        // The variable report alone already ends in these two columns; the fixed one does not, so
        // they are appended before comparing.
        const QByteArray expected = mode[0] == 'v' ? aloneCsv[1 + i] : aloneCsv[1 + i] + named;
        EXPECT_EQ(fromTable, expected);
      }
      ++row;
    }
  }
  // Slower than its own rate the variable strength falls and the worst overshoot with it; at its
  // own rate the two modes are one.
  EXPECT_LT(rows[1].toObject()["overdrive_percent"].toInt(), 100);
  EXPECT_LT(rows[1].toObject()["worst_overshoot_percent"].toDouble(),
            rows[0].toObject()["worst_overshoot_percent"].toDouble());
  // At 144 Hz, the file's own rate, the two rows may differ only in the mode's name.
  QJsonObject fixed144 = rows[6].toObject();
  QJsonObject variable144 = rows[7].toObject();
  fixed144.remove("overdrive_mode");
  variable144.remove("overdrive_mode");
  EXPECT_EQ(fixed144, variable144);
}

// The default mode and one rate given as a list of one are today's report, byte for byte; the
// variable mode of a panel per refresh gives its figures.
TEST_F(ReportTool, TheFixedModeAndOneRateKeepTheReportsBytes) {
  const QStringList cases[] = {
      {"--overdrive", "60"},
      {"--overdrive", "60", "--refresh-rate", "120"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome plain =
        report(QStringList(arguments) << "--json" << path("p.json") << "--csv" << path("p.csv"));
    const Outcome fixed =
        report(QStringList(arguments) << "--overdrive-mode"
                                      << "fixed"
                                      << "--json" << path("f.json") << "--csv" << path("f.csv"));
    const Outcome variable = report(QStringList(arguments) << "--overdrive-mode"
                                                           << "variable");
    ASSERT_EQ(plain.exitCode, 0) << text(plain.err);
    ASSERT_EQ(fixed.exitCode, 0) << text(fixed.err);
    ASSERT_EQ(variable.exitCode, 0) << text(variable.err);
    // An explicit fixed mode writes exactly the bytes of a run that names no mode.
    EXPECT_EQ(fixed.out, plain.out);
    EXPECT_EQ(contents("f.json"), contents("p.json"));
    EXPECT_EQ(contents("f.csv"), contents("p.csv"));
    // The sliders' panels are per refresh: the variable mode states its strength, the same.
    EXPECT_TRUE(variable.out.startsWith(plain.out.left(plain.out.indexOf("\n\n"))));
    EXPECT_TRUE(variable.out.contains("Variable overdrive: 60 % in force at "));
  }
}

TEST_F(ReportTool, TheChartByRefreshRateIsWrittenInEachFormatAndScale) {
  writeFile(path("fast.json"), kFastPanel);
  // The format follows the name's extension: PNG, SVG or PDF.
  for (const char* name : {"v.png", "v.svg", "v.pdf"}) {
    SCOPED_TRACE(name);
    const Outcome run = report({"--panel", path("fast.json"), "--refresh-rate", "48,144",
                                "--overdrive-mode", "both", "--vrr-chart", path(name)});
    ASSERT_EQ(run.exitCode, 0) << text(run.err);
    EXPECT_TRUE(run.out.startsWith("Panel response across refresh rates\n"));
  }
  EXPECT_TRUE(contents("v.svg").contains("<svg"));
  EXPECT_TRUE(contents("v.pdf").startsWith("%PDF"));
  // The PNG at scale 1 is 1200 × 700, and scale 2 below doubles both sides.
  const QImage chart = QImage::fromData(contents("v.png"));
  EXPECT_EQ(chart.size(), QSize(1200, 700));
  const Outcome twice =
      report({"--panel", path("fast.json"), "--refresh-rate", "48,144", "--overdrive-mode", "both",
              "--vrr-chart", path("v2.png"), "--figure-scale", "2"});
  ASSERT_EQ(twice.exitCode, 0) << text(twice.err);
  EXPECT_EQ(QImage::fromData(contents("v2.png")).size(), QSize(2400, 1400));
  // The fixed mode's line and the variable one's: both colours are drawn.
  int red = 0;
  int blue = 0;
  for (int y = 0; y < chart.height(); ++y) {
    for (int x = 0; x < chart.width(); ++x) {
      const QColor pixel = chart.pixelColor(x, y);
      red += pixel == QColor(200, 60, 40) ? 1 : 0;
      blue += pixel == QColor(40, 90, 200) ? 1 : 0;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(blue, 100);
}

TEST_F(ReportTool, TheTableByRefreshRateRefusesWhatIsOfOneRate) {
  writeFile(path("m.csv"), "from,to,response_ms\n0,255,5\n255,0,4\n51,204,6\n");
  // Cases: a repeated or zero rate and an unknown mode. Single-rate outputs, the sweep or scan-out
  // with a list of rates, crosstalk with both modes, and a chart not named as a picture. Also
  // --match or --match-mean with per-rate options.
  const QStringList cases[] = {
      {"--refresh-rate", "60,60"},
      {"--refresh-rate", "60,0"},
      {"--overdrive-mode", "sometimes"},
      {"--refresh-rate", "48,60", "--heatmap", path("x.png")},
      {"--refresh-rate", "48,60", "--edges", path("x.png")},
      {"--refresh-rate", "48,60", "--all-settings"},
      {"--overdrive-mode", "both", "--crosstalk", path("x.png")},
      {"--refresh-rate", "48,60", "--scan-out", "50"},
      {"--vrr-chart", path("x.txt")},
      {"--match", path("m.csv"), "--overdrive-mode", "variable"},
      {"--match", path("m.csv"), "--vrr-chart", path("x.png")},
      {"--match-mean", "5", "--refresh-rate", "60,144"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome run = report(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report")) << text(run.err);
    // No refused run writes the picture it names.
    EXPECT_FALSE(QFile::exists(path("x.png")));
  }
}

}  // namespace
}  // namespace tftsim

namespace tftsim {
namespace {

// The crosstalk chart goes through the chart file as the other charts do: SVG and PDF by the
// name, and a PNG K times as large at --figure-scale K.
TEST_F(ReportTool, TheCrosstalkChartIsWrittenInEachFormatAndScale) {
  struct Case {
    const char* name;
    const char* scale;
    const char* starts;
  };
  // Two PNGs at scales 1 and 2, an SVG and a PDF, each checked by its first bytes.
  for (const Case& c : {Case{"c.png", "1", "\x89PNG"}, Case{"c2.png", "2", "\x89PNG"},
                        Case{"c.svg", "1", "<?xml"}, Case{"c.pdf", "1", "%PDF"}}) {
    SCOPED_TRACE(c.name);
    const Outcome run =
        report({"--gray-gray", "5", "--black-gray", "5", "--duty", "20", "--scan-out", "90",
                "--crosstalk", path(c.name), "--figure-scale", c.scale});
    ASSERT_EQ(run.exitCode, 0) << text(run.err);
    EXPECT_TRUE(contents(c.name).startsWith(c.starts));
  }
  // 1000 × 560 at scale 1, doubled on both sides to 2000 × 1120 at scale 2.
  EXPECT_EQ(QImage::fromData(contents("c.png")).size(), QSize(1000, 560));
  EXPECT_EQ(QImage::fromData(contents("c2.png")).size(), QSize(2000, 1120));
  EXPECT_TRUE(contents("c.svg").contains("Strobe crosstalk by height"));
  // A .txt name is refused with the three accepted extensions named.
  const Outcome refused = report({"--duty", "20", "--crosstalk", path("c.txt")});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(refused.err.contains("--crosstalk must end in .png, .svg or .pdf"))
      << text(refused.err);
}

}  // namespace
}  // namespace tftsim
