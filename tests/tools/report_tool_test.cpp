// tftsim-report run as a process, as a script would run it, its figures checked against the
// library called directly.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/edge_profile.h"
#include "analysis/panel_report.h"

namespace tftsim {
namespace {

struct Outcome {
  int exitCode;
  QByteArray out;
  QByteArray err;
};

class ReportTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(runtime_.isValid());
  }

  Outcome report(const QStringList& arguments, const QString& standardOutputFile = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt warns on standard error when it has no runtime folder; the messages here are the
    // program's.
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    process.setProcessEnvironment(environment);
    if (!standardOutputFile.isEmpty()) {
      process.setStandardOutputFile(standardOutputFile);
    }
    process.start(TFTSIM_REPORT_PATH, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  QString path(const char* name) const { return dir_.filePath(name); }

  QByteArray contents(const char* name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QTemporaryDir runtime_;
};

// A figure of the JSON: null exactly where the library reports nothing, else the same double.
void expectFigure(const QJsonValue& value, const std::optional<double>& expected,
                  const char* name) {
  SCOPED_TRACE(name);
  if (!expected) {
    EXPECT_TRUE(value.isNull());
    return;
  }
  ASSERT_TRUE(value.isDouble());
  EXPECT_EQ(value.toDouble(), *expected);
}

QSet<QString> keysOf(const QJsonObject& object) {
  const QStringList keys = object.keys();
  return QSet<QString>(keys.begin(), keys.end());
}

QSet<QString> setOf(std::initializer_list<const char*> names) {
  QSet<QString> set;
  for (const char* name : names) set.insert(QString::fromLatin1(name));
  return set;
}

// Every name and number of one report object against the library's report. A strobed backlight
// adds its duty and tells the instant panel's rise and fall apart.
void expectReport(const QJsonObject& json, const PanelReport& expected) {
  const ReportSettings& settings = expected.settings;
  const bool strobed = settings.dutyPercent < 100;
  QSet<QString> names = setOf({"gray_gray", "black_gray", "speed", "refresh_rate_hz", "threshold",
                               "transitions", "summary", "edges_by_speed"});
  if (strobed) {
    names.insert("duty_percent");
    EXPECT_EQ(json["duty_percent"].toDouble(), settings.dutyPercent);
  }
  EXPECT_EQ(keysOf(json), names);
  EXPECT_EQ(json["gray_gray"].toInt(), settings.grayGray);
  EXPECT_EQ(json["black_gray"].toInt(), settings.blackGray);
  EXPECT_EQ(json["speed"].toInt(), settings.speed);
  EXPECT_EQ(json["refresh_rate_hz"].toDouble(), settings.refreshRateHz);
  const QJsonObject threshold = json["threshold"].toObject();
  EXPECT_EQ(threshold["kind"].toString(),
            settings.threshold.kind() == Threshold::Kind::Percent ? "percent" : "levels");
  EXPECT_EQ(threshold["value"].toDouble(), settings.threshold.value());

  const QJsonArray transitions = json["transitions"].toArray();
  ASSERT_EQ(transitions.size(), 30);
  for (int i = 0; i < 30; ++i) {
    const QJsonObject t = transitions[i].toObject();
    const TransitionFigures& e = expected.transitions[static_cast<std::size_t>(i)];
    SCOPED_TRACE(std::to_string(e.from) + " -> " + std::to_string(e.to));
    EXPECT_EQ(keysOf(t),
              setOf({"from", "to", "response_frames", "response_ms", "settled_frames", "settled_ms",
                     "edge_width_px", "edge_time_ms", "instant_edge_width_px"}));
    EXPECT_EQ(t["from"].toInt(), e.from);
    EXPECT_EQ(t["to"].toInt(), e.to);
    expectFigure(t["response_frames"], e.responseFrames, "response_frames");
    expectFigure(t["response_ms"], expected.toMs(e.responseFrames), "response_ms");
    expectFigure(t["settled_frames"], e.settledFrames, "settled_frames");
    expectFigure(t["settled_ms"], expected.toMs(e.settledFrames), "settled_ms");
    expectFigure(t["edge_width_px"], e.edgeWidthPx, "edge_width_px");
    expectFigure(t["edge_time_ms"], expected.edgeTimeMs(e), "edge_time_ms");
    expectFigure(t["instant_edge_width_px"], e.instantEdgeWidthPx, "instant_edge_width_px");
  }

  const QJsonObject summary = json["summary"].toObject();
  EXPECT_EQ(keysOf(summary), setOf({"mean_response_ms", "worst_response_ms", "not_reached",
                                    "within_one_refresh", "mean_edge_time_ms"}));
  expectFigure(summary["mean_response_ms"], expected.summary.meanResponseMs, "mean_response_ms");
  expectFigure(summary["worst_response_ms"], expected.summary.worstResponseMs, "worst_response_ms");
  EXPECT_EQ(summary["not_reached"].toInt(-1), expected.summary.notReached);
  expectFigure(summary["within_one_refresh"], expected.summary.withinOneRefresh,
               "within_one_refresh");
  expectFigure(summary["mean_edge_time_ms"], expected.summary.meanEdgeTimeMs, "mean_edge_time_ms");

  const QJsonArray edges = json["edges_by_speed"].toArray();
  ASSERT_EQ(edges.size(), 10);
  for (int i = 0; i < 10; ++i) {
    const QJsonObject e = edges[i].toObject();
    const EdgesAtSpeed& x = expected.edgesBySpeed[static_cast<std::size_t>(i)];
    EXPECT_EQ(e["speed"].toInt(), i + 1);
    expectFigure(e["rising_width_px"], x.risingWidthPx, "rising_width_px");
    expectFigure(e["falling_width_px"], x.fallingWidthPx, "falling_width_px");
    if (strobed) {
      EXPECT_EQ(keysOf(e), setOf({"speed", "rising_width_px", "falling_width_px",
                                  "instant_rising_width_px", "instant_falling_width_px"}));
      expectFigure(e["instant_rising_width_px"], x.instantRisingWidthPx, "instant_rising_width_px");
      expectFigure(e["instant_falling_width_px"], x.instantFallingWidthPx,
                   "instant_falling_width_px");
    } else {
      EXPECT_EQ(keysOf(e),
                setOf({"speed", "rising_width_px", "falling_width_px", "instant_width_px"}));
      expectFigure(e["instant_width_px"], x.instantRisingWidthPx, "instant_width_px");
    }
  }
}

struct JsonCase {
  const char* name;
  QStringList arguments;
  ReportSettings settings;
  friend void PrintTo(const JsonCase& c, std::ostream* out) { *out << c.name; }
};

class ReportJson : public ReportTool, public testing::WithParamInterface<JsonCase> {};

TEST_P(ReportJson, HoldsTheFiguresOfTheLibraryInFullPrecision) {
  QStringList arguments = GetParam().arguments;
  arguments << "--json" << path("report.json");
  const Outcome run = report(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(contents("report.json"), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  ASSERT_TRUE(document.isObject());
  expectReport(document.object(), panelReport(GetParam().settings));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReportJson,
    testing::Values(
        JsonCase{"Defaults", {}, ReportSettings{}},
        JsonCase{"SlowPanelWithStalls",
                 {"--gray-gray", "12", "--black-gray=11", "--threshold", "3", "--speed", "9"},
                 ReportSettings{12, 11, 9, 60, Threshold::percent(3)}},
        JsonCase{"ToleranceAt120Hz",
                 {"--tolerance", "5", "--refresh-rate=120", "--gray-gray", "4", "--speed", "1"},
                 ReportSettings{4, 8, 1, 120, Threshold::levels(5)}},
        JsonCase{"InstantPanelAtAFractionalRate",
                 {"--gray-gray", "3", "--black-gray", "2", "--refresh-rate", "59.94", "--threshold",
                  "2.5"},
                 ReportSettings{3, 2, 5, 59.94, Threshold::percent(2.5)}},
        JsonCase{"StrobedAtHalfDuty",
                 {"--duty", "50", "--speed", "7"},
                 ReportSettings{7, 8, 7, 60, Threshold::percent(10), 50}},
        JsonCase{"StrobedSlowPanelWithStalls",
                 {"--gray-gray", "12", "--duty=12.5", "--threshold", "3", "--speed", "10"},
                 ReportSettings{12, 8, 10, 60, Threshold::percent(3), 12.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTool, AllSettingsWritesTheHundredReportsInOrder) {
  const Outcome run = report(
      {"--all-settings", "--speed", "4", "--json", path("all.json"), "--csv", path("all.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonArray all = QJsonDocument::fromJson(contents("all.json")).array();
  ASSERT_EQ(all.size(), 100);
  for (int grayGray = 3; grayGray <= 12; ++grayGray) {
    for (int blackGray = 2; blackGray <= 11; ++blackGray) {
      SCOPED_TRACE("Gray-Gray " + std::to_string(grayGray) + ", Black-Gray " +
                   std::to_string(blackGray));
      expectReport(all[(grayGray - 3) * 10 + blackGray - 2].toObject(),
                   panelReport(ReportSettings{grayGray, blackGray, 4}));
    }
  }
  const QList<QByteArray> rows = contents("all.csv").split('\n');
  EXPECT_EQ(rows.size(), 1 + 3000 + 1);  // the header, the rows, and nothing after the last
  EXPECT_TRUE(rows.back().isEmpty());
  EXPECT_TRUE(rows[1].startsWith("3,2,4,60,percent,10,0,51,"));
  EXPECT_TRUE(rows[3000].startsWith("12,11,4,60,percent,10,255,204,"));

  // Standard output: the mean response time of every setting, Gray-Gray 3..12 by Black-Gray.
  const QList<QByteArray> lines = run.out.split('\n');
  int tableRows = 0;
  for (const QByteArray& line : lines) {
    EXPECT_LE(line.size(), 100) << line.toStdString();
    const QList<QByteArray> cells = line.simplified().split(' ');
    if (cells.size() == 11 && cells[0].toInt() >= 3) {
      const int grayGray = cells[0].toInt();
      EXPECT_EQ(grayGray, 3 + tableRows);
      const auto mean = *panelReport(ReportSettings{grayGray, 11, 4}).summary.meanResponseMs;
      EXPECT_EQ(cells[10], QByteArray::number(mean, 'f', 1)) << line.toStdString();
      ++tableRows;
    }
  }
  EXPECT_EQ(tableRows, 10);
}

TEST_F(ReportTool, CsvHasAHeaderAndARowPerTransition) {
  const Outcome run = report({"--gray-gray", "12", "--threshold", "3", "--csv", path("r.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> rows = contents("r.csv").split('\n');
  ASSERT_EQ(rows.size(), 32);
  EXPECT_EQ(rows[0],
            "gray_gray,black_gray,speed,refresh_rate_hz,threshold_kind,threshold_value,from,to,"
            "response_frames,response_ms,settled_frames,settled_ms,edge_width_px,edge_time_ms,"
            "instant_edge_width_px");
  const PanelReport expected = panelReport(ReportSettings{12, 8, 5, 60, Threshold::percent(3)});
  for (int i = 0; i < 30; ++i) {
    const QList<QByteArray> cells = rows[i + 1].split(',');
    ASSERT_EQ(cells.size(), 15) << rows[i + 1].toStdString();
    const TransitionFigures& e = expected.transitions[static_cast<std::size_t>(i)];
    EXPECT_EQ(cells[6].toInt(), e.from);
    EXPECT_EQ(cells[7].toInt(), e.to);
    // A stalled transition leaves its figures empty; the instant panel's is always there.
    if (e.responseFrames) {
      EXPECT_EQ(cells[9].toDouble(), *expected.toMs(e.responseFrames));
    } else {
      EXPECT_TRUE(cells[9].isEmpty());
      EXPECT_TRUE(cells[12].isEmpty());
    }
    EXPECT_EQ(cells[14].toDouble(), e.instantEdgeWidthPx);
  }
}

// Distinct colours in a picture: a blank or single-colour picture has one or two.
int coloursIn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

TEST_F(ReportTool, PicturesHaveTheirSizeAndShowSomething) {
  const Outcome run = report({"--heatmap", path("h.png"), "--edges", path("e.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  const QImage heatmap(path("h.png"));
  const QImage edges(path("e.png"));
  ASSERT_FALSE(heatmap.isNull());
  ASSERT_FALSE(edges.isNull());
  EXPECT_EQ(heatmap.size(), QSize(1072, 500));
  EXPECT_EQ(edges.size(), QSize(1200, 600));
  EXPECT_GT(coloursIn(heatmap), 100);
  EXPECT_GT(coloursIn(edges), 50);
  // The heatmap's cells: the fast falls (about 18 ms) are greener than the slow rise 0 -> 51.
  bool green = false;
  for (int y = 0; y < heatmap.height() && !green; ++y)
    for (int x = 0; x < heatmap.width() && !green; ++x) {
      const QColor c = heatmap.pixelColor(x, y);
      green = c.green() > 140 && c.red() < 100 && c.blue() < 120;
    }
  EXPECT_TRUE(green);
}

TEST_F(ReportTool, StandardOutputIsAlignedWithinAHundredColumns) {
  const Outcome run = report({});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const PanelReport expected = panelReport(ReportSettings{});
  EXPECT_TRUE(run.out.startsWith(
      "Panel response at Gray-Gray 7, Black-Gray 8, speed 5 px/frame, 60 Hz, 10-90 %\n"));
  for (const QByteArray& line : run.out.split('\n')) {
    EXPECT_LE(line.size(), 100) << line.toStdString();
  }
  // The matrices' rows: from-level first, then six cells of seven columns each.
  int matrixRows = 0;
  for (const QByteArray& line : run.out.split('\n')) {
    const QList<QByteArray> cells = line.simplified().split(' ');
    if (line.size() == 11 + 6 * 7 && cells.size() == 7 && cells[1] != "51") {
      ++matrixRows;
      const int from = cells[0].toInt();
      for (int column = 0; column < 6; ++column) {
        const int to = kReportLevels[static_cast<std::size_t>(column)];
        if (from == to) {
          EXPECT_EQ(cells[column + 1], "-");
        }
      }
    }
  }
  EXPECT_EQ(matrixRows, 12);
  const QByteArray mean = "mean response time       " +
                          QByteArray::number(*expected.summary.meanResponseMs, 'f', 1) + " ms";
  EXPECT_TRUE(run.out.contains(mean)) << run.out.toStdString();
  const QByteArray firstRow =
      "          0      -" +
      QByteArray::number(*expected.toMs(expected.transition(0, 51).responseFrames), 'f', 1)
          .rightJustified(7);
  EXPECT_TRUE(run.out.contains(firstRow)) << run.out.toStdString();
}

TEST_F(ReportTool, JsonGoesToStandardOutputInsteadOfTheText) {
  const Outcome run = report({"--json", "-", "--csv", path("r.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
  expectReport(document.object(), panelReport(ReportSettings{}));
  EXPECT_EQ(contents("r.csv").count('\n'), 31);
}

// A backlight lit for the whole refresh is the report that knows no duty: every file and standard
// output byte for byte, whatever else is asked.
TEST_F(ReportTool, AFullDutyGivesTheBytesOfAReportWithoutOne) {
  const QStringList cases[] = {
      {},
      {"--gray-gray", "12", "--speed", "9", "--threshold", "3"},
      {"--tolerance", "5", "--refresh-rate", "120", "--speed", "1"},
      {"--all-settings", "--speed", "4"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const bool pictures = !arguments.contains("--all-settings");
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
      if (!pictures && name[0] == '-') continue;
      SCOPED_TRACE(name);
      const QByteArray expected = contents((std::string("plain") + name).c_str());
      EXPECT_FALSE(expected.isEmpty());
      EXPECT_EQ(contents((std::string("full") + name).c_str()), expected);
    }
  }
}

// A strobe is named wherever the edges are: in the settings, the CSV's own column and the text,
// whose instant panel then has a rise and a fall.
TEST_F(ReportTool, AStrobedReportNamesItsDuty) {
  const Outcome run = report({"--duty", "37.5", "--speed", "3", "--csv", path("r.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QList<QByteArray> rows = contents("r.csv").split('\n');
  ASSERT_EQ(rows.size(), 32);
  EXPECT_EQ(rows[0],
            "gray_gray,black_gray,speed,duty_percent,refresh_rate_hz,threshold_kind,"
            "threshold_value,from,to,response_frames,response_ms,settled_frames,settled_ms,"
            "edge_width_px,edge_time_ms,instant_edge_width_px");
  const PanelReport expected =
      panelReport(ReportSettings{7, 8, 3, 60, Threshold::percent(10), 37.5});
  for (int i = 0; i < 30; ++i) {
    const QList<QByteArray> cells = rows[i + 1].split(',');
    ASSERT_EQ(cells.size(), 16) << rows[i + 1].toStdString();
    const TransitionFigures& e = expected.transitions[static_cast<std::size_t>(i)];
    EXPECT_TRUE(rows[i + 1].startsWith("7,8,3,37.5,60,percent,10,"));
    EXPECT_EQ(cells[7].toInt(), e.from);
    EXPECT_EQ(cells[8].toInt(), e.to);
    EXPECT_EQ(cells[13].toDouble(), *e.edgeWidthPx);
    EXPECT_EQ(cells[15].toDouble(), e.instantEdgeWidthPx);
  }

  EXPECT_TRUE(run.out.startsWith(
      "Panel response at Gray-Gray 7, Black-Gray 8, speed 3 px/frame, 60 Hz, 10-90 %\n"
      "Backlight duty 37.5 %: lit for that share of each frame, which changes the edge times "
      "only\n\n"))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("Edge time (ms) at 3 px/frame, duty 37.5 %, rows from"));
  EXPECT_TRUE(run.out.contains("Black <-> white edge time (ms) by speed, duty 37.5 %\n"));
  EXPECT_TRUE(run.out.contains(" ms at 3 px/frame, duty 37.5 %\n"));
  // At speed 3 and 37.5 % the eye sees 1.125 columns, and the instant rise and fall differ.
  const EdgesAtSpeed& at3 = expected.edgesBySpeed[2];
  const auto cell = [&](double px) {
    return QByteArray::number(expected.toMs(edgeTimeFrames(px, 3)), 'f', 1).rightJustified(7);
  };
  EXPECT_NE(cell(at3.instantRisingWidthPx), cell(at3.instantFallingWidthPx));
  QByteArray risingRow, fallingRow;
  for (const QByteArray& line : run.out.split('\n')) {
    EXPECT_LE(line.size(), 100) << line.toStdString();
    if (line.startsWith("  instant b -> w")) risingRow = line;
    if (line.startsWith("  instant w -> b")) fallingRow = line;
  }
  EXPECT_EQ(risingRow.mid(18 + 2 * 7, 7), cell(at3.instantRisingWidthPx))
      << risingRow.toStdString();
  EXPECT_EQ(fallingRow.mid(18 + 2 * 7, 7), cell(at3.instantFallingWidthPx))
      << fallingRow.toStdString();
  EXPECT_FALSE(run.out.contains("instant panel    "));
}

TEST_F(ReportTool, BadArgumentsExitWithTwoAndTheUsage) {
  const QStringList cases[] = {
      {"--speed", "0"},
      {"--speed=11"},
      {"--gray-gray", "2"},
      {"--black-gray", "12"},
      {"--refresh-rate", "0"},
      {"--refresh-rate", "fast"},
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
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome run = report(QStringList(arguments) << "--json" << path("out.json"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("tftsim-report: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage: tftsim-report"));
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.json")));
    QFile::remove(path("out.json"));
  }
}

TEST_F(ReportTool, BadDutiesAreUsageErrorsThatNameTheValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "--duty must be 1..100, not 0"},       {"101", "--duty must be 1..100, not 101"},
      {"0.99", "--duty must be 1..100, not 0.99"}, {"half", "--duty needs a number, not 'half'"},
      {"-50", "--duty needs a number, not '-50'"}, {"50,25", "--duty needs a number, not '50,25'"},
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
  QFile previous(path("kept.json"));
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("the previous report\n");
  previous.close();
  const Outcome run = report({"--json", path("kept.json"), "--heatmap", path("h.png"), "--csv",
                              path("no-such-folder/r.csv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.startsWith("tftsim-report: cannot write " +
                                 path("no-such-folder/r.csv").toUtf8() + ": Invalid filename"))
      << run.err.toStdString();
  EXPECT_EQ(run.err.count('\n'), 1);
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_EQ(contents("kept.json"), "the previous report\n");
  EXPECT_FALSE(QFile::exists(path("h.png")));
}

TEST_F(ReportTool, AFullStandardOutputIsAnError) {
  const Outcome run = report({}, "/dev/full");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.startsWith("tftsim-report: cannot write standard output"))
      << run.err.toStdString();
}

TEST_F(ReportTool, HelpAndVersionAnswerOnStandardOutput) {
  const Outcome help = report({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: tftsim-report [--gray-gray POS] [--black-gray POS]"));
  for (const QByteArray& line : help.out.split('\n')) EXPECT_LE(line.size(), 100);
  const Outcome version = report({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith("tftsim-report (tftsim) ")) << version.out.toStdString();
  EXPECT_EQ(version.out.count('\n'), 1);
}

}  // namespace
}  // namespace tftsim
