/*
 * Checks the tooltips of the main window's controls by sending each widget the help event Qt sends
 * on hover and comparing the visible tip text with figures computed on their own through
 * panelReport and the report's text helpers. Each test builds its window through the WindowTest
 * fixture and calls startUp wherever the start-up sequence must have run. Response and speed tips
 * are checked against a report built at the rate the tips object reports, so both sides use the
 * same rate. Picture and Save tips are driven by removing or damaging files in the fixture's
 * temporary folder and by stepping the picture slider with key clicks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <QToolTip>

#include <QScreen>

#include "analysis/decimal_text.h"
#include "analysis/panel_report.h"
#include "analysis/report_text.h"
#include "app/slider_tips.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/simulation_state.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

// What Qt sends when the pointer rests on a widget.
QString tipShownFor(QWidget& widget) {
  // Any tip left from an earlier call is hidden first; otherwise isVisible could stay true and
  // another widget's text would be returned for one that shows none.
  QToolTip::hideText();
  const QPoint inside(widget.width() / 2, widget.height() / 2);
  // The event carries both the local centre and its global position, as a real hover would.
  QHelpEvent event(QEvent::ToolTip, inside, widget.mapToGlobal(inside));
  QApplication::sendEvent(&widget, &event);
  // An empty string stands for no tip shown.
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The figures as the report's own text gives them.
QString ms(const std::optional<double>& value) { return QString::fromStdString(msText(value)); }

// What the window's screen says of itself, which the frame timer paces at (60 Hz where it says
// nothing).
double screenRefreshRate(const QWidget& window) {
  // A zero or negative answer counts as the screen saying nothing.
  const double hz = window.screen()->refreshRate();
  return hz > 0 ? hz : 60;
}

// For each of the four sliders, the text held by the tips object must be non-empty and equal what
// a hover shows, so the event path and the direct lookup agree.
TEST_F(WindowTest, EverySliderAnswersATooltipEventWithItsTip) {
  startUp();
  for (SettingSlider* slider : {&window_->speedSlider, &window_->grayGraySlider,
                                &window_->blackGraySlider, &window_->pictureSlider}) {
    const QString expected = window_->tips().textFor(slider);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(tipShownFor(*slider), expected);
  }
  // textFor gives an empty string for the pause button.
  EXPECT_TRUE(window_->tips().textFor(&window_->pauseButton).isEmpty());
  // The timer paces at whole nanoseconds.
  EXPECT_NEAR(window_->tips().refreshRateHz(), screenRefreshRate(*window_), 1e-4);
}

// The report is built from a default ModelSetting and compared with the tips after startUp, which
// sets Gray-Gray 7, Black-Gray 8 and Speed 5; the expectations hold only while the two agree.
TEST_F(WindowTest, ResponseTipsGiveThePanelsResponseTimes) {
  startUp();
  const double hz = window_->tips().refreshRateHz();
  const PanelReport report = panelReport(ModelSetting{}, {hz});
  const QString gray = tipShownFor(window_->grayGraySlider);
  const QString black = tipShownFor(window_->blackGraySlider);
  // QString::number with 'g' and precision 4 keeps four significant digits: 59.94 stays 59.94 and
  // 143.856 becomes 143.9, the rounding the tip is expected to use.
  EXPECT_TRUE(
      gray.startsWith("Gray-Gray 7 (--gray-gray 7 in tftsim-render and tftsim-report)\n"
                      "With Black-Gray 8, at " +
                      QString::number(hz, 'g', 4) + " Hz, " +
                      QString::fromStdString(thresholdText(report.measurement.threshold)) + ":\n"))
      << gray.toStdString();
  EXPECT_TRUE(black.startsWith("Black-Gray 8 (--black-gray 8 in"));
  // Both response tips share the summary figures and the two extreme transitions; only their first
  // lines differ.
  for (const QString& tip : {gray, black}) {
    SCOPED_TRACE(tip.toStdString());
    EXPECT_TRUE(tip.contains("mean " + ms(report.summary.meanResponseMs) + ", worst " +
                             ms(report.summary.worstResponseMs)));
    // transition(0, 255) is the full black-to-white step and transition(255, 0) its reverse; their
    // frame counts pass through toMs to give the figures the tip prints.
    EXPECT_TRUE(tip.contains(
        "black \u2192 white " + ms(report.toMs(report.transition(0, 255).responseFrames)) +
        ", white \u2192 black " + ms(report.toMs(report.transition(255, 0).responseFrames))));
    // %.0f gives a whole percent, so 97.6 shows as 98, and %% prints a single percent sign.
    EXPECT_TRUE(tip.endsWith(QString::fromStdString(
        printed("\nCAD mean %.1f ms in the first 100 ms, refresh compliance %.0f %%",
                report.summary.meanDeviationMs, report.summary.meanCompliancePercent))));
  }
}

// Speed 5 is the start-up speed; edgesAt(5) gives the edge widths at that speed and edgeTimeMs
// turns a width in pixels into the time the tip prints.
TEST_F(WindowTest, TheSpeedTipGivesTheEdgeTimesBesideAnInstantPanels) {
  startUp();
  const PanelReport report = panelReport(ModelSetting{}, {window_->tips().refreshRateHz()});
  // edges refers into report, so report must outlive it; both last to the end of the test.
  const EdgesAtSpeed& edges = report.edgesAt(5);
  const auto edgeMs = [&](double px) { return ms(report.edgeTimeMs(px, 5)); };
  const QString tip = tipShownFor(window_->speedSlider);
  // The speed in pixels per second at the window's rate, as --pixels-per-second takes it.
  const double rate = window_->tips().refreshRateHz();
  EXPECT_TRUE(tip.startsWith("Speed 5 px/frame, " +
                             QString::fromStdString(pixelsPerSecondText(5, rate)) + " at " +
                             QString::number(rate, 'g', 4) + " Hz (--speed 5 in"))
      << tip.toStdString();
  EXPECT_TRUE(tip.contains("black \u2192 white " + edgeMs(*edges.risingWidthPx) +
                           ", white \u2192 black " + edgeMs(*edges.fallingWidthPx)))
      << tip.toStdString();
  // The tip ends with the instant panel's rising edge, the figure for a panel with no response
  // time.
  EXPECT_TRUE(tip.endsWith("an instant panel: " + edgeMs(edges.instantRisingWidthPx)));
}

// A panel measured at 144 Hz in a window at 60 Hz: every tip gives its ms at 60 Hz, the panel's
// responses converted, so that no two disagree; the caption says the rates.
TEST_F(WindowTest, TipsOfAPanelAtAnotherRateGiveTheirMsAtTheWindowsRate) {
  startUp();
  // The window is set to 60 Hz before the panel is loaded, so that the panel's 144 Hz differs from
  // it.
  window_->setRefreshRate(60);
  const PanelFile file = parsePanelFile(
      R"({"name": "monitor", "gray_response": 0.955, "black_response": 0.7,
          "refresh_rate_hz": 144})",
      "monitor.json");
  window_->usePanel({file, "/monitor.json"});
  PanelSetting converted;
  // Converting the file's responses with responseAtRate from 144 to 60 Hz gives the setting whose
  // report the tips are expected to quote.
  converted.grayResponse = responseAtRate(0.955f, 144, 60);
  converted.blackResponse = responseAtRate(0.7f, 144, 60);
  // The empty second part leaves the motion settings at their defaults.
  const PanelReport report = panelReport({converted, {}}, {60});
  const QString panel = tipShownFor(window_->grayGraySlider);
  EXPECT_TRUE(panel.contains("gray response 0.955, black response 0.7 at 144 Hz, so " +
                             QString::fromStdString(singleText(*converted.grayResponse)) + " and " +
                             QString::fromStdString(singleText(*converted.blackResponse)) +
                             ", at 60 Hz"))
      << panel.toStdString();
  EXPECT_TRUE(panel.contains("black \u2192 white " +
                             ms(report.toMs(report.transition(0, 255).responseFrames))))
      << panel.toStdString();
  // The same converted panel, built again for the speed tip's edge figures.
  ModelSetting moving{converted, {}};
  const PanelReport edges = panelReport(moving, {60});
  const QString speed = tipShownFor(window_->speedSlider);
  EXPECT_TRUE(speed.contains("edge time at 60 Hz")) << speed.toStdString();
  EXPECT_TRUE(speed.contains("this panel: black \u2192 white " +
                             ms(edges.edgeTimeMs(edges.edgesAt(5).risingWidthPx, 5))))
      << speed.toStdString();
  // The running simulation uses the converted response, not the file's value.
  EXPECT_EQ(SimulationState.GrayResponse, *converted.grayResponse);
  EXPECT_TRUE(window_->windowTitle().contains("panel monitor (144 Hz) at 60 Hz"))
      << window_->windowTitle().toStdString();
  // At the panel's own rate it runs as it is, and the caption names no rate.
  window_->setRefreshRate(144);
  // At 144 Hz the file's gray response is used as it stands.
  EXPECT_EQ(SimulationState.GrayResponse, 0.955f);
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("TFT - panel monitor"));
}

// The tip reads the sliders when it is asked for: a position set from code, which recomputes
// nothing, shows at once.
TEST_F(WindowTest, TipsAreComputedWhenAskedFor) {
  startUp();
  const int recomputes = window_->recomputeCount();
  // These are the lowest positions of the two response sliders, whose ranges start at 3 and 2.
  window_->grayGraySlider.setValue(3);
  window_->blackGraySlider.setValue(2);
  window_->speedSlider.setValue(9);
  // An unchanged count shows no recompute ran, so the tip text below can only come from reading
  // the sliders when asked.
  EXPECT_EQ(window_->recomputeCount(), recomputes);
  // The fastest positions make the instant panel: no time at all, and its edges.
  const QString gray = tipShownFor(window_->grayGraySlider);
  EXPECT_TRUE(gray.startsWith("Gray-Gray 3 ")) << gray.toStdString();
  EXPECT_TRUE(gray.contains("mean 0.0 ms, worst 0.0 ms")) << gray.toStdString();
  const QString speed = tipShownFor(window_->speedSlider);
  // The setting is built straight from the slider values; with this instant panel both edges take
  // the same time, so one figure serves for both directions.
  const PanelReport instant = panelReport({{3, 2}, {9}}, {window_->tips().refreshRateHz()});
  const QString instantMs = ms(instant.edgeTimeMs(instant.edgesAt(9).instantRisingWidthPx, 9));
  EXPECT_TRUE(speed.contains("this panel: black \u2192 white " + instantMs +
                             ", white \u2192 black " + instantMs))
      << speed.toStdString();
}

TEST_F(WindowTest, ThePictureTipSaysWhatTheDisplayShows) {
  // Before startUp no picture has been read, so the tip names file 1 as not loaded.
  EXPECT_EQ(tipShownFor(window_->pictureSlider), "Picture 1: 1.bmp, not loaded yet");
  startUp();
  const QString folder = QDir::currentPath();
  // The folder named is the temporary one, which the fixture made the current directory.
  EXPECT_EQ(tipShownFor(window_->pictureSlider), "Picture 1: shows 1.bmp\nfrom " + folder);

  // A missing picture keeps the one before.
  ASSERT_TRUE(QFile::remove(inFolder("2.bmp")));
  // Stepping right asks for picture 2, which was just removed.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_EQ(
      tipShownFor(window_->pictureSlider),
      "Picture 2: 2.bmp is missing or cannot be opened in " + folder + ";\nstill showing 1.bmp");

  // So does a damaged one, whose error the window has reported.
  QFile text(inFolder("3.bmp"));
  // Writing text over 3.bmp leaves a file that exists but is not a BMP, a different failure from a
  // missing one: the reader's message reaches both the tip and the fixture's error list.
  ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
  text.write("not a picture\n");
  text.close();
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_FALSE(errors_.empty());
  EXPECT_EQ(tipShownFor(window_->pictureSlider),
            "Picture 3: 3.bmp in " + folder +
                " cannot be read (Bitmap image is not valid);\nstill showing 1.bmp");

  // 4.bmp is intact, so this step shows it and the tip drops the failure.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  EXPECT_EQ(tipShownFor(window_->pictureSlider), "Picture 4: shows 4.bmp\nfrom " + folder);
}

TEST_F(WindowTest, ThePictureTipSaysWhenThereIsNoPictureAtAll) {
  // With 1.bmp gone before start-up there is no earlier picture to fall back on.
  ASSERT_TRUE(QFile::remove(inFolder("1.bmp")));
  startUp();
  EXPECT_EQ(tipShownFor(window_->pictureSlider),
            "Picture 1: 1.bmp is missing or cannot be opened in " + QDir::currentPath() +
                ";\nthe display shows no picture");
}

TEST_F(WindowTest, ThePauseTipSaysWhatHoldingItDoes) {
  startUp();
  EXPECT_EQ(tipShownFor(window_->pauseButton),
            "Pause: hold it, with the mouse or a key, to stop the motion and see the sharp "
            "picture\nin the middle row in place of the perceived one; release it to go on");
}

// The time a tip gives, "at HH:MM:SS", between two readings of the clock.
testing::AssertionResult givesATimeBetween(const QString& tip, const QTime& before,
                                           const QTime& after) {
  // The pattern needs two digits on each side of both colons, so earlier " at " phrases in the
  // tip, such as "at Speed", never match.
  const QRegularExpressionMatch match = QRegularExpression(" at (\\d\\d:\\d\\d:\\d\\d)").match(tip);
  if (!match.hasMatch()) return testing::AssertionFailure() << "no time in " << tip.toStdString();
  const QTime shown = QTime::fromString(match.captured(1), "HH:mm:ss");
  // before is cut to whole seconds because the tip shows none: a save at 10:00:05.7 shows
  // 10:00:05, which would otherwise count as earlier than before.
  const QTime from(before.hour(), before.minute(), before.second());
  if (shown < from || shown > after) {
    return testing::AssertionFailure() << match.captured(1).toStdString() << " is not between";
  }
  return testing::AssertionSuccess();
}

TEST_F(WindowTest, TheSaveTipNamesTheFileAndAfterASaveWhatWasWrittenAndWhen) {
  startUp();
  const QString folder = QDir::currentPath();
  // %1 is filled with the current picture number, so one template checks the tip before and after
  // each move.
  const QString writes =
      "Save: writes the perceived picture (the middle row) as ~%1.bmp, a 200 x 100 BMP,\n"
      "in the folder " +
      folder + ", replacing a file of that name";
  EXPECT_EQ(tipShownFor(window_->saveButton), writes.arg(1));
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  // A speed step leaves the file name unchanged, as the same writes.arg(2) below shows.
  QTest::keyClick(&window_->speedSlider, Qt::Key_Right);
  EXPECT_EQ(tipShownFor(window_->saveButton), writes.arg(2));

  // The clock is read just before and just after the click, bracketing the moment the save
  // records.
  const QTime before = QTime::currentTime();
  window_->saveButton.click();
  const QTime after = QTime::currentTime();
  ASSERT_TRUE(errors_.empty());
  // Moved on since: the tip still says what the Save wrote, from which settings.
  QTest::keyClick(&window_->pictureSlider, Qt::Key_Right);
  const QString tip = tipShownFor(window_->saveButton);
  // The Last saved line keeps ~2.bmp and the settings at the save, Speed 6 after one step right
  // from 5, while the first line already names ~3.bmp.
  EXPECT_TRUE(tip.startsWith(writes.arg(3) + "\nLast saved: ~2.bmp, the perceived picture of "
                                             "2.bmp at Speed 6, Gray-Gray 7, Black-Gray 8, at "))
      << tip.toStdString();
  EXPECT_TRUE(givesATimeBetween(tip, before, after)) << tip.toStdString();
}

TEST_F(WindowTest, TheSaveTipSaysWhenThereIsNothingToSave) {
  // With all ten pictures removed nothing can load.
  for (int number = 1; number <= 10; ++number) {
    ASSERT_TRUE(QFile::remove(inFolder(QString::number(number) + ".bmp")));
  }
  startUp();
  EXPECT_EQ(tipShownFor(window_->saveButton),
            "Save: nothing to save until a picture has loaded;\nthe window reads 1.bmp to 10.bmp "
            "from the folder " +
                QDir::currentPath());
}

}  // namespace
}  // namespace tftsim::test
