/*
 * Builds and runs the main window: a fixed-size tool window with four setting sliders, a Pause and
 * a Save button, and a drawing area ticked by a frame timer. The constructor lays out the
 * controls, connects the handlers and only then starts the timer. The drawing area's initialise
 * handler moves the sliders to the SimulationState values, writes the responses back, sizes the
 * area and creates the picture surfaces before the first recompute. Each slider change writes one
 * SimulationState field from the slider position and recomputes, the picture slider with the
 * picture. Save writes the result surface to a file named after the picture shown.
 */
#include "t_form1.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <string>

#include "core/error.h"
#include "core/recompute.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "error_box.h"
#include "save_surface_as_bitmap.h"

namespace tftsim {
namespace {

// The layout was made for 13-pixel "MS Sans Serif"; where it is missing, sans families of close
// metrics stand in.
QFont sansFont(int pixelSize) {
  // The families are tried in order, and the style hint picks some sans font when none of them
  // exists.
  QFont font;
  font.setFamilies(QStringList{"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

constexpr int kWindowFontPixels = 11;
constexpr int kControlFontPixels = 13;

// The conversions read the slider's own range, as it is at the time.
IntegerRange rangeOf(const QSlider& slider) { return {slider.minimum(), slider.maximum()}; }

void placeSlider(SettingSlider& slider, int left, int top, IntegerRange range, int position) {
  // The range is set before the value, so QSlider clamps the start position into the new range
  // rather than the old one.
  slider.setGeometry(left, top, 201, 25);
  slider.setRange(range.min, range.max);
  slider.setValue(position);
}

void placeLabel(QLabel& label, int left, int top, const char* caption) {
  label.setFont(sansFont(kControlFontPixels));
  label.setText(QString::fromLatin1(caption));
  label.move(left, top);
  // adjustSize fits the label to its caption in the font just set.
  label.adjustSize();
}

void placeButton(QPushButton& button, int left, int top, const char* caption) {
  button.setFont(sansFont(kControlFontPixels));
  button.setText(QString::fromLatin1(caption));
  button.setGeometry(left, top, 60, 25);
  // Enter on the focused button presses it, as Space does.
  button.setAutoDefault(true);
}

}  // namespace

// Members are built in declaration order. display_ takes DXDraw1, pauseEvents_ takes display_ and
// Button1, and tips_ takes the whole window, so each must be declared after what it takes.
TForm1::TForm1()
    : DXDraw1(this),
      DXTimer1(this),
      TrackBar1(this),
      TrackBar2(this),
      TrackBar3(this),
      TrackBar5(this),
      StaticText1(this),
      StaticText2(this),
      StaticText4(this),
      StaticText5(this),
      Button1(this),
      Button2(this),
      display_(DXDraw1),
      pauseEvents_(display_, &Button1),
      tips_(*this) {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // A parentless tool window does not end the program when it closes; this one is the program.
  setAttribute(Qt::WA_QuitOnClose, true);
  setWindowTitle(QStringLiteral("TFT"));
  setFont(sansFont(kWindowFontPixels));
  // This first place and size hold until DXDraw1InitializeSurface moves and resizes the window
  // again.
  move(13, 800);
  setFixedSize(792, 179);
  layOutControls();
  connectHandlers();
  DXTimer1.setActiveOnly(true);
  DXTimer1.followScreenOf(this);
  // Ticks paced by the vertical blank where a buffer swap waits for it, else by the screen's rate.
  DXTimer1.setPacing(FrameTimer::pacingFromEnvironment(), &DXDraw1);
  // The timer starts only after connectHandlers, so its first tick already finds the timer handler
  // set.
  DXTimer1.setEnabled(true);
}

TForm1::~TForm1() noexcept {
  // The timer is stopped first, so no tick reaches the display while its surfaces are being
  // finalised.
  DXTimer1.setEnabled(false);
  // While the display still holds the surfaces the finalise handler releases.
  reportingErrors([this] { DXDraw1.finalize(); });
}

void TForm1::layOutControls() {
  DXDraw1.setLeft(8);
  DXDraw1.setTop(104);
  DXDraw1.setWidth(65);
  DXDraw1.setHeight(65);
  // The start positions given here are replaced by the SimulationState values once the surface is
  // initialised.
  placeSlider(TrackBar2, 0, 0, kGrayGrayRange, 3);
  placeSlider(TrackBar3, 0, 24, kBlackGrayRange, 2);
  placeSlider(TrackBar1, 320, 0, kSpeedRange, 1);
  placeSlider(TrackBar5, 320, 24, kPictureRange, 1);
  placeButton(Button1, 630, 16, "Pause");
  placeLabel(StaticText1, 200, 8, "Gray-Gray");
  placeLabel(StaticText2, 200, 32, "Black-Gray");
  placeLabel(StaticText4, 520, 8, "Speed");
  placeLabel(StaticText5, 520, 32, "Picture");
  placeButton(Button2, 720, 16, "Save");
  // Labels never take focus, so Tab moves only through the sliders and buttons, in the order set
  // below.
  for (QLabel* label : {&StaticText1, &StaticText2, &StaticText4, &StaticText5}) {
    label->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(&TrackBar2, &TrackBar3);
  setTabOrder(&TrackBar3, &TrackBar1);
  setTabOrder(&TrackBar1, &TrackBar5);
  setTabOrder(&TrackBar5, &Button1);
  setTabOrder(&Button1, &Button2);
}

void TForm1::connectHandlers() {
  DXDraw1.setOnInitializeSurface([this] { DXDraw1InitializeSurface(); });
  DXDraw1.setOnFinalizeSurface([this] { display_.DXDraw1FinalizeSurface(); });
  DXDraw1.setOnError([](const std::exception& error) { ErrorBox::show(error); });
  DXTimer1.setOnTimer([this] { display_.DXTimer1Timer(); });
  // Each slider handler, like Save and the finalisation, runs inside reportingErrors.
  TrackBar1.setOnChange([this] { reportingErrors([this] { TrackBar1Change(); }); });
  TrackBar2.setOnChange([this] { reportingErrors([this] { TrackBar2Change(); }); });
  TrackBar3.setOnChange([this] { reportingErrors([this] { TrackBar3Change(); }); });
  TrackBar5.setOnChange([this] { reportingErrors([this] { TrackBar5Change(); }); });
  // Pause is not connected to clicked. pauseEvents_ takes the button's events through its filter.
  Button1.installEventFilter(&pauseEvents_);
  connect(&Button2, &QPushButton::clicked, this,
          [this] { reportingErrors([this] { Button2Click(); }); });
}

void TForm1::DXDraw1InitializeSurface() {
  setLeft(200);
  setTop(200);
  setWidth(800);
  setClientWidth(800);
  setHeight(360);
  setClientHeight(360);

  SimulationStateRecord& state = SimulationState;
  // Speed and picture number go to the sliders unchanged. The two responses are turned into
  // positions within each slider's current range.
  TrackBar1.setValue(state.Speed);
  TrackBar5.setValue(state.PictureNumber);
  TrackBar2.setValue(positionFromResponse(state.GrayResponse, rangeOf(TrackBar2)));
  TrackBar3.setValue(positionFromResponse(state.BlackResponse, rangeOf(TrackBar3)));

  // Writing back the response of the position each slider now shows keeps SimulationState and the
  // sliders in agreement.
  state.GrayResponse = responseFromPosition(TrackBar2.value(), rangeOf(TrackBar2));
  state.BlackResponse = responseFromPosition(TrackBar3.value(), rangeOf(TrackBar3));

  // Each write that changes the area's surface size runs this sequence again, nested, before it
  // returns.
  DXDraw1.setTop(60);
  DXDraw1.setLeft(0);
  DXDraw1.setWidth(800);
  DXDraw1.setSurfaceWidth(800);
  DXDraw1.setHeight(360);
  DXDraw1.setSurfaceHeight(360);

  // The surfaces are created only once the area has its final size, and a full recompute with the
  // picture then fills them.
  display_.CreatePictureSurfaces();
  runRecomputeWithPicture();
}

void TForm1::TrackBar1Change() {
  SimulationState.Speed = TrackBar1.sliderPosition();
  runRecompute();
}

void TForm1::TrackBar2Change() {
  SimulationState.GrayResponse =
      responseFromPosition(TrackBar2.sliderPosition(), rangeOf(TrackBar2));
  runRecompute();
}

void TForm1::TrackBar3Change() {
  SimulationState.BlackResponse =
      responseFromPosition(TrackBar3.sliderPosition(), rangeOf(TrackBar3));
  runRecompute();
}

void TForm1::TrackBar5Change() {
  SimulationState.PictureNumber = TrackBar5.sliderPosition();
  runRecomputeWithPicture();
}

void TForm1::Button2Click() {
  // Surfaces[1] holds the result. Before the surfaces exist it is empty, and Save raises an error
  // instead of writing.
  const PictureSurface* result = display_.Surfaces[1].get();
  if (result == nullptr) {
    throw Error("No simulated picture to save");
  }
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "~" + std::string.
  std::string name = "~";
  // Named after the picture the result was computed from, which is not the slider's when the
  // slider's picture is missing.
  name += std::to_string(display_.shownPictureNumber());
  // E.g. a shown picture 7 gives "~7.bmp", a name relative to the working directory.
  name += ".bmp";
  SaveSurfaceAsBitmap(*result, name);
}

void TForm1::setVisible(bool visible) {
  // Centring happens only on the first show. Later hides and shows keep wherever the window was
  // moved.
  if (visible && !shownBefore_) {
    shownBefore_ = true;
    centreOnScreen();
  }
  QWidget::setVisible(visible);
}

void TForm1::centreOnScreen() {
  // The window's own screen is used, else the primary screen. With neither, the position is left
  // as it is.
  const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) {
    return;
  }
  const QRect area = target->geometry();
  const QSize outer = frameGeometry().size();
  // The outer frame is centred, e.g. (1920 - 800) / 2 = 560. The offset is held at 0 or more, so a
  // window larger than the screen starts at its top-left corner.
  move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
       area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void TForm1::setLeft(int left) { move(left, y()); }

void TForm1::setTop(int top) { move(x(), top); }

void TForm1::setWidth(int width) {
  // Outer width minus client width gives the frame, e.g. 800 outer with an 8-pixel frame fixes the
  // client at 792. The result is never less than 1.
  const int frame = frameGeometry().width() - this->width();
  setFixedWidth(std::max(1, width - frame));
}

void TForm1::setHeight(int height) {
  const int frame = frameGeometry().height() - this->height();
  setFixedHeight(std::max(1, height - frame));
}

void TForm1::setClientWidth(int width) { setFixedWidth(width); }

void TForm1::setClientHeight(int height) { setFixedHeight(height); }

void TForm1::runRecompute() {
  // recomputes_ counts every recompute. pictureRecomputes_ counts only those that also take the
  // picture.
  ++recomputes_;
  Recompute(display_);
}

void TForm1::runRecomputeWithPicture() {
  ++recomputes_;
  ++pictureRecomputes_;
  RecomputeWithPicture(display_);
}

}  // namespace tftsim
