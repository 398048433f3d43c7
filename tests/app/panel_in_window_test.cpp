// A panel file in the window: loaded from the display area's menu by keys, it takes the place of
// the Gray-Gray and Black-Gray sliders, which are disabled and whose tooltips name the panel and
// give its figures; "Back to the sliders" gives them back. A file that is no panel changes
// nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "analysis/panel_report.h"
#include "analysis/report_text.h"
#include "app/file_chooser.h"
#include "core/simulation_state.h"
#include "support/window_run.h"
#include "window_fixture.h"

namespace tftsim::test {
namespace {

constexpr const char* kOfficePanel =
    R"({"name": "office-ips", "gray_response": 0.8, "black_response": 0.6,
        "overdrive_percent": 35, "refresh_rate_hz": 144})";

QString tipOf(QWidget& widget) {
  QToolTip::hideText();
  const QPoint inside(widget.width() / 2, widget.height() / 2);
  QHelpEvent event(QEvent::ToolTip, inside, widget.mapToGlobal(inside));
  QApplication::sendEvent(&widget, &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The menu key, as the window system delivers it to the focused widget, then keys to the menus.
void menuKeys(MainWindow& window, const std::vector<Qt::Key>& keys) {
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
  QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(4, 4),
                         target->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(target, &open);
  for (const Qt::Key key : keys) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "no menu open for key " << key;
    QTest::keyClick(popup, key);
  }
}

ColourPlanes perceivedWith(const PanelSetting& panel) {
  Rendering rendering;
  const ColourPlanes source = SourcePlanes;
  simulate(source, {panel, {}}, rendering);
  return rendering.perceived;
}

class PanelInWindowTest : public WindowTest {
 protected:
  PanelInWindowTest() {
    FileChooser::setChooser([this](FileChooser::Purpose, const QString&, const QString&,
                                   const QString&) { return chosen_; });
  }
  ~PanelInWindowTest() override {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    FileChooser::setChooser({});
  }
  QString writePanel(const QString& name, const QByteArray& text) {
    QFile file(inFolder(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return inFolder(name);
  }

  QString chosen_;
};

TEST_F(PanelInWindowTest, TakesThePlaceOfTheResponseSlidersUntilTheyAreBack) {
  startUp();
  window_->setRefreshRate(144);  // the panel's own: it runs as the file gives it
  chosen_ = writePanel("office.json", kOfficePanel);
  menuKeys(*window_, {Qt::Key_P, Qt::Key_L});
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(window_->panel().has_value());

  EXPECT_FALSE(window_->grayGraySlider.isEnabled());
  EXPECT_FALSE(window_->blackGraySlider.isEnabled());
  EXPECT_EQ(SimulationState.GrayResponse, 0.8f);
  EXPECT_EQ(SimulationState.BlackResponse, 0.6f);
  EXPECT_EQ(SimulationState.OverdrivePercent, 35);
  const PanelSetting office = window_->panel()->file.panel;
  EXPECT_EQ(PerceivedPlanes, perceivedWith(office));
  EXPECT_EQ(window_->windowTitle(), "TFT - panel office-ips, overdrive 35 %");

  // Both tips name the panel and its file, and give the figures the report gives for it.
  const PanelReport report = panelReport({office, {}}, {144});
  for (QWidget* slider : {static_cast<QWidget*>(&window_->grayGraySlider),
                          static_cast<QWidget*>(&window_->blackGraySlider)}) {
    const QString tip = tipOf(*slider);
    EXPECT_TRUE(tip.startsWith("Panel office-ips, from " + chosen_ +
                               ", in place of Gray-Gray and Black-Gray:\n"
                               "gray response 0.8, black response 0.6, overdrive 35 %, at 144 Hz"))
        << tip.toStdString();
    EXPECT_TRUE(
        tip.contains(QStringLiteral("response time mean %1, worst %2")
                         .arg(QString::fromStdString(msText(report.summary.meanResponseMs)),
                              QString::fromStdString(msText(report.summary.worstResponseMs)))))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromStdString(
        printed("CAD mean %.1f ms in the first 100 ms, refresh compliance %.0f %%\n",
                report.summary.meanDeviationMs, report.summary.meanCompliancePercent))))
        << tip.toStdString();
  }

  // The overdrive stays a choice of its own.
  menuKeys(*window_, {Qt::Key_V, Qt::Key_F});
  EXPECT_EQ(window_->windowTitle(), "TFT - panel office-ips");
  PanelSetting plain = office;
  plain.overdrivePercent = 0;
  EXPECT_EQ(PerceivedPlanes, perceivedWith(plain));

  menuKeys(*window_, {Qt::Key_P, Qt::Key_S});
  EXPECT_FALSE(window_->panel().has_value());
  EXPECT_TRUE(window_->grayGraySlider.isEnabled());
  EXPECT_TRUE(window_->blackGraySlider.isEnabled());
  EXPECT_EQ(window_->windowTitle(), "TFT");
  EXPECT_EQ(PerceivedPlanes, perceivedWith(PanelSetting{}));
  EXPECT_TRUE(tipOf(window_->grayGraySlider).startsWith("Gray-Gray 7 "));
}

// As --panel does: the panel comes before the showing, and the sliders still start where the
// start-up places them, to be taken back later.
TEST_F(PanelInWindowTest, APanelBeforeTheStartUpLeavesTheSlidersAtTheirStartPositions) {
  window_->setRefreshRate(144);  // the panel's own
  window_->loadPanel(QFile::encodeName(writePanel("office.json", kOfficePanel)).toStdString());
  startUp();
  EXPECT_EQ(window_->grayGraySlider.value(), 7);
  EXPECT_EQ(window_->blackGraySlider.value(), 8);
  EXPECT_FALSE(window_->grayGraySlider.isEnabled());
  EXPECT_EQ(SimulationState.GrayResponse, 0.8f);
  EXPECT_EQ(SimulationState.BlackResponse, 0.6f);
  EXPECT_EQ(PerceivedPlanes, perceivedWith(window_->panel()->file.panel));
  EXPECT_EQ(window_->windowTitle(), "TFT - panel office-ips, overdrive 35 %");
  window_->useSliderPanel();
  EXPECT_EQ(SimulationState.GrayResponse, 0.666666687f);
  EXPECT_EQ(SimulationState.BlackResponse, 0.454545468f);
}

TEST_F(PanelInWindowTest, BackToTheSlidersIsOffWhileTheSlidersMakeThePanel) {
  startUp();
  menuKeys(*window_, {Qt::Key_P});
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  const QList<QAction*> entries = popup->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), "&Load panel file...");
  EXPECT_TRUE(entries[0]->isEnabled());
  EXPECT_EQ(entries[1]->text(), "Back to the &sliders");
  EXPECT_FALSE(entries[1]->isEnabled());
}

struct BadPanelCase {
  const char* name;
  const char* file;  // written in the folder; null for a file that does not exist
  const char* text;
  const char* cause;  // as the box shows it, with its full stop where one is added
};

class ABadPanelFile : public PanelInWindowTest, public testing::WithParamInterface<BadPanelCase> {};

TEST_P(ABadPanelFile, IsReportedWithTheFileAndChangesNothing) {
  startUp();
  const ColourPlanes before = PerceivedPlanes;
  chosen_ = GetParam().text != nullptr ? writePanel(GetParam().file, GetParam().text)
                                       : inFolder(GetParam().file);
  menuKeys(*window_, {Qt::Key_P, Qt::Key_L});
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], GetParam().cause);
  EXPECT_EQ(errorDetails_[0],
            ("Cannot read panel " + chosen_ + ": " + GetParam().cause).toStdString());
  EXPECT_FALSE(window_->panel().has_value());
  EXPECT_TRUE(window_->grayGraySlider.isEnabled());
  EXPECT_EQ(window_->windowTitle(), "TFT");
  EXPECT_EQ(PerceivedPlanes, before);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ABadPanelFile,
    testing::Values(BadPanelCase{"Missing", "gone.json", nullptr, "No such file or directory."},
                    BadPanelCase{"NotJson", "broken.json", "{\"gray_gray\": 3,",
                                 "the file is not valid JSON (line 1, column 17)"},
                    BadPanelCase{"NoBlackResponse", "half.json", R"({"gray_response": 0.5})",
                                 "no black_response (0.01..1) or black_gray (2..11)"},
                    BadPanelCase{"ResponseAboveOne", "fast.json",
                                 R"({"gray_response": 1.5, "black_gray": 2})",
                                 "gray_response must be 0.01..1, not 1.5."}),
    [](const testing::TestParamInfo<BadPanelCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tftsim::test
