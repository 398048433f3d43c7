/*
 * Runs the simulator's window: the sliders, menus and setters write the shared SimulationState and
 * ask the live display to recompute, and each change refreshes the caption. The live display calls
 * startUp once it initialises, and again nested when the area's surface size changes. startUp lays
 * out the area, places the sliders from the state and makes the surfaces. A panel file replaces
 * the slider responses through takeResponses, and sliderResponses_ keeps the slider values for
 * when it goes. At actual size the picture is read at its own pixels and run on a background
 * renderer whose run numbers let stale progress and results be dropped, while the event filter
 * pans and zooms the view. Failures surface as DetailedError with the file and cause, through
 * reportingErrors.
 */
#include "main_window.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/model_setting.h"
#include "core/panel_file.h"
#include "core/panel_rate.h"
#include "core/simulation_state.h"
#include "core/slider_conversion.h"
#include "display/display_state.h"
#include "display/frame_layout.h"
#include "error_box.h"
#include "file_chooser.h"
#include "pictures/atomic_write.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_file.h"
#include "pictures/planes_transfer.h"
#include "pictures/png_encoding.h"
#include "pictures/source_picture.h"
#include "save_surface_as_bitmap.h"

namespace tftsim {
namespace {

// The layout was made for 13-pixel "MS Sans Serif"; where it is missing, sans families of close
// metrics stand in.
QFont sansFont(int pixelSize) {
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

// The range goes first because setValue clamps to the range in force; a position outside the
// slider's earlier range would otherwise be lost.
void placeSlider(SettingSlider& slider, int left, int top, IntegerRange range, int position) {
  slider.setGeometry(left, top, 201, 25);
  slider.setRange(range.min, range.max);
  slider.setValue(position);
}

void placeLabel(QLabel& label, int left, int top, const char* caption) {
  label.setFont(sansFont(kControlFontPixels));
  label.setText(QString::fromLatin1(caption));
  label.move(left, top);
  // adjustSize fits the label to its caption in the control font set just before.
  label.adjustSize();
}

void placeButton(QPushButton& button, int left, int top, const char* caption) {
  button.setFont(sansFont(kControlFontPixels));
  button.setText(QString::fromLatin1(caption));
  button.setGeometry(left, top, 60, 25);
  // Enter on the focused button presses it, as Space does.
  button.setAutoDefault(true);
}

std::string inFolder(const std::string& folder, const std::string& fileName) {
  return (std::filesystem::path(folder) / fileName).string();
}

// Input and output errors are put in describe's words, and any other error in its own what().
std::string causeOf(const std::exception& error) {
  const auto* inOut = dynamic_cast<const InOutError*>(&error);
  return inOut != nullptr ? describe(*inOut) : std::string(error.what());
}

// Runs work that loads the source picture. The error of a picture that cannot be read leaves it
// with the file named below its message; one that names its file already (from a nested run of
// the start-up sequence) passes as it is.
template <typename Work>
void namingThePicture(const PictureDisplay& display, Work&& work) {
  // The work runs unchanged; only its errors are reshaped.
  try {
    work();
  } catch (const DetailedError&) {
    throw;
  } catch (const std::exception& error) {
    const SourcePictureStatus& status = display.sourcePictureStatus();
    // The rethrow is untouched unless the display records this very message as its picture's read
    // failure. Only then is the file known and named; any other error passes on as it is.
    if (status.outcome != SourcePictureStatus::Outcome::CannotBeRead ||
        status.problem != error.what()) {
      throw;
    }
    throw DetailedError(error.what(), "Cannot read " + inFolder(status.folder, status.fileName) +
                                          ": " + causeOf(error));
  }
}

// The error_code overload gives an empty folder name where the current folder cannot be found,
// rather than throwing inside an error report.
std::string currentFolder() {
  std::error_code noFolder;
  return std::filesystem::current_path(noFolder).string();
}

// QFile::encodeName converts to the local 8-bit encoding the file system functions take.
std::string fromQt(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The cause of a failed write, as the box says it below the message.
std::string writeCause(const std::string& name, const InOutError& error) {
  // A folder of the target's name gets its own wording, since the write error alone would not say
  // what is in the way.
  std::error_code noStatus;
  return std::filesystem::is_directory(name, noStatus) ? "a folder of that name is in the way"
                                                       : describe(error);
}

// The first local file a drop carries; empty when it carries none.
QString droppedFile(const QMimeData* data) {
  // A drag with no MIME data carries no file, so the empty name makes dragEnterEvent and dropEvent
  // ignore it.
  if (data == nullptr) {
    return {};
  }
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      return url.toLocalFile();
    }
  }
  return {};
}

// The controls' height above the display area, and the window's least size at actual size.
constexpr int kControlsHeight = 60;
// The least client size the window keeps at actual size, where the size is no longer fixed.
constexpr QSize kLeastNativeClient{800, 240};
// An arrow key pans by this many screen pixels.
constexpr int kPanStep = 64;

// At 1:1 the caption part reads just "actual size"; the other zooms append their ratio or "fit".
const char* zoomText(ViewZoom zoom) {
  switch (zoom) {
    case ViewZoom::Fit:
      return " fit";
    case ViewZoom::Two:
      return " 2:1";
    case ViewZoom::Four:
      return " 4:1";
    case ViewZoom::One:
      break;
  }
  return "";
}

// Filter entries are separated by ";;", so the dialog offers pictures first and then all files.
const QString kPictureFilter = QStringLiteral(
    "Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.pbm *.pgm *.ppm *.tif *.tiff *.webp);;"
    "All files (*)");

}  // namespace

// The live display calls startUp when it initialises its surfaces and passes its own errors to the
// error box; every member it is given here is constructed by then.
MainWindow::MainWindow()
    : displayArea(this),
      speedSlider(this),
      grayGraySlider(this),
      blackGraySlider(this),
      pictureSlider(this),
      grayGrayLabel(this),
      blackGrayLabel(this),
      speedLabel(this),
      pictureLabel(this),
      pauseButton(this),
      saveButton(this),
      live_(
          displayArea, [this](LiveDisplay&) { startUp(); },
          [](const std::exception& error) { ErrorBox::show(error); }),
      pauseEvents_(live_.display(), &pauseButton),
      tips_(*this),
      buttonTips_(*this),
      displayMenu_(*this) {
  // A tool window with only a title and a close button, with no minimise or maximise controls.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // A parentless tool window does not end the program when it closes; this one is the program.
  setAttribute(Qt::WA_QuitOnClose, true);
  setWindowTitle(QStringLiteral("TFT"));
  setFont(sansFont(kWindowFontPixels));
  // The first place and size only; startUp, on the first initialisation, sets the stored layout.
  move(13, 800);
  setFixedSize(792, 179);
  setAcceptDrops(true);
  layOutControls();
  connectHandlers();
  // Progress, result and failure each come with their run number, which the handlers compare with
  // nativeRun_.
  background_ = std::make_unique<BackgroundRendering>(
      [this](std::uint64_t run, int done, int total) { nativeProgress(run, done, total); },
      [this](BackgroundResult result) { nativeFinished(std::move(result)); },
      [this](std::uint64_t run, const std::string& message) { nativeFailed(run, message); });
  live_.showNativeRows(&nativeRows_);
  // The filter gives the window the display area's mouse and key events for panning at actual
  // size.
  displayArea.installEventFilter(this);
  // Ticking starts last, once the controls, the handlers and the background renderer all exist.
  live_.startTicking();
}

// While the display still holds the surfaces the finalise handler releases.
MainWindow::~MainWindow() noexcept { live_.stop(); }

void MainWindow::layOutControls() {
  displayArea.setLeft(8);
  displayArea.setTop(104);
  displayArea.setWidth(65);
  displayArea.setHeight(65);
  placeSlider(grayGraySlider, 0, 0, kGrayGrayRange, 3);
  placeSlider(blackGraySlider, 0, 24, kBlackGrayRange, 2);
  placeSlider(speedSlider, 320, 0, kSpeedRange, 1);
  placeSlider(pictureSlider, 320, 24, kPictureRange, 1);
  placeButton(pauseButton, 630, 16, "Pause");
  placeLabel(grayGrayLabel, 200, 8, "Gray-Gray");
  placeLabel(blackGrayLabel, 200, 32, "Black-Gray");
  placeLabel(speedLabel, 520, 8, "Speed");
  placeLabel(pictureLabel, 520, 32, "Picture");
  placeButton(saveButton, 720, 16, "Save");
  // Labels take no keyboard focus, so Tab steps only through the sliders and buttons in the order
  // set below.
  for (QLabel* label : {&grayGrayLabel, &blackGrayLabel, &speedLabel, &pictureLabel}) {
    label->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(&grayGraySlider, &blackGraySlider);
  setTabOrder(&blackGraySlider, &speedSlider);
  setTabOrder(&speedSlider, &pictureSlider);
  setTabOrder(&pictureSlider, &pauseButton);
  setTabOrder(&pauseButton, &saveButton);
}

void MainWindow::connectHandlers() {
  // Each slider handler runs through reportingErrors, so a failed load or refused setting shows in
  // the box and the window goes on.
  speedSlider.setOnChange([this] { reportingErrors([this] { speedChanged(); }); });
  grayGraySlider.setOnChange([this] { reportingErrors([this] { grayGrayChanged(); }); });
  blackGraySlider.setOnChange([this] { reportingErrors([this] { blackGrayChanged(); }); });
  pictureSlider.setOnChange([this] { reportingErrors([this] { pictureChanged(); }); });
  // The pause button's events go to pauseEvents_ rather than through a clicked connection.
  pauseButton.installEventFilter(&pauseEvents_);
  connect(&saveButton, &QPushButton::clicked, this,
          [this] { reportingErrors([this] { save(); }); });
  openPictureAction.setText(QStringLiteral("&Open picture..."));
  openPictureAction.setShortcut(QKeySequence::Open);
  // Added to the window with window context, so the shortcut works while the context menu is
  // closed; the menu shares the same action.
  openPictureAction.setShortcutContext(Qt::WindowShortcut);
  addAction(&openPictureAction);
  connect(&openPictureAction, &QAction::triggered, this,
          [this] { reportingErrors([this] { choosePicture(); }); });
  actualSizeAction.setText(QStringLiteral("&Actual size"));
  actualSizeAction.setCheckable(true);
  actualSizeAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  zoomInAction.setText(QStringLiteral("Zoom &in"));
  // Ctrl+= too: on most layouts plus is the shifted equals key.
  zoomInAction.setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  zoomOutAction.setText(QStringLiteral("Zoom &out"));
  zoomOutAction.setShortcut(QKeySequence::ZoomOut);
  for (QAction* action : {&actualSizeAction, &zoomInAction, &zoomOutAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  // triggered carries the new check state, which setActualSize applies, so the menu entry and
  // Ctrl+1 both toggle.
  connect(&actualSizeAction, &QAction::triggered, this,
          [this](bool checked) { reportingErrors([this, checked] { setActualSize(checked); }); });
  // Zooming in and out does not go through reportingErrors.
  connect(&zoomInAction, &QAction::triggered, this, [this] { zoomIn(); });
  connect(&zoomOutAction, &QAction::triggered, this, [this] { zoomOut(); });
}

// Before actual size sets its own geometry, the window takes the stored layout. setWidth and
// setHeight subtract the frame; the client setters run last and fix the client area at 800 by 360.
void MainWindow::startUp() {
  if (!nativeGeometry_) {
    setLeft(200);
    setTop(200);
    setWidth(800);
    setClientWidth(800);
    setHeight(360);
    setClientHeight(360);
  }

  SimulationStateRecord& state = SimulationState;
  speedSlider.setValue(state.Speed);
  pictureSlider.setValue(state.PictureNumber);
  // While a panel file is in use the sliders stand where the responses before it place them.
  const std::pair<float, float> placing =
      panel_ ? sliderResponses_ : std::pair{state.GrayResponse, state.BlackResponse};
  grayGraySlider.setValue(positionFromResponse(placing.first, rangeOf(grayGraySlider)));
  blackGraySlider.setValue(positionFromResponse(placing.second, rangeOf(blackGraySlider)));

  // Reading back from the positions puts in the state exactly the responses the sliders can
  // express, so the state and the sliders agree.
  state.GrayResponse = responseFromPosition(grayGraySlider.value(), rangeOf(grayGraySlider));
  state.BlackResponse = responseFromPosition(blackGraySlider.value(), rangeOf(blackGraySlider));
  // With a panel, the snapped slider values are kept for later and the panel's responses go back
  // into the state.
  if (panel_) {
    sliderResponses_ = {state.GrayResponse, state.BlackResponse};
    takeResponses();
  }

  // Each write that changes the area's surface size runs this sequence again, nested, before it
  // returns.
  if (nativeGeometry_) {
    placeNativeArea();
  } else {
    displayArea.setTop(60);
    displayArea.setLeft(0);
    displayArea.setWidth(800);
    displayArea.setSurfaceWidth(800);
    displayArea.setHeight(360);
    displayArea.setSurfaceHeight(360);
  }

  namingThePicture(display(), [this] { live_.makeSurfacesAndRecompute(); });
}

// The state takes the slider's position, and at actual size the background run starts again with
// the new speed.
void MainWindow::speedChanged() {
  SimulationState.Speed = speedSlider.sliderPosition();
  live_.recompute();
  refreshNativeSource(true);
}

void MainWindow::grayGrayChanged() {
  SimulationState.GrayResponse =
      responseFromPosition(grayGraySlider.sliderPosition(), rangeOf(grayGraySlider));
  live_.recompute();
  refreshNativeSource(true);
}

void MainWindow::blackGrayChanged() {
  SimulationState.BlackResponse =
      responseFromPosition(blackGraySlider.sliderPosition(), rangeOf(blackGraySlider));
  live_.recompute();
  refreshNativeSource(true);
}

void MainWindow::pictureChanged() {
  SimulationState.PictureNumber = pictureSlider.sliderPosition();
  // Leaves an opened picture for the numbered ones, so the slider's picture is the one loaded
  // below.
  display().useSamplePictures();
  // The caption follows what the display shows, also when the load fails.
  try {
    // On failure the caption still updates before the error goes on to the box.
    namingThePicture(display(), [this] { live_.recomputeWithPicture(); });
  } catch (...) {
    updateCaption();
    throw;
  }
  refreshNativeSource(true);
  updateCaption();
}

// Relative paths are made absolute against the current folder; an empty path stays empty and is
// shown as '' in the detail.
void MainWindow::openPicture(const std::string& path) {
  std::error_code noFolder;
  // Named in full in the box and the tooltip; an empty name stays empty, for its own message.
  const std::string absolute =
      path.empty() ? path : std::filesystem::absolute(path, noFolder).lexically_normal().string();
  SourcePicture picture;
  try {
    // Fitted by cover, scaled and cut to the window's picture size.
    picture = readSourcePicture(absolute, PictureFit::Cover);
  } catch (const SourcePictureError& error) {
    // The cause alone is the message; where it is empty the error's full text is used instead.
    const std::string cause = error.cause().empty() ? error.what() : error.cause();
    throw DetailedError(cause,
                        "Cannot read " + (absolute.empty() ? "''" : absolute) + ": " + cause);
  }
  display().useOwnPicture({absolute, imageOfPlanes(picture.planes)});
  // Before the start-up the picture is only stored; startUp computes with it later.
  recomputeIfRunning();
  updateCaption();
}

void MainWindow::choosePicture() {
  const QString chosen = FileChooser::choose(this, FileChooser::Purpose::Open,
                                             QStringLiteral("Open picture"), kPictureFilter);
  if (!chosen.isEmpty()) {
    openPicture(fromQt(chosen));
  }
}

// checkSetting runs first, so a refused panel leaves the state and the sliders as they were. The
// slider responses are saved only when no panel is in use yet, so a second panel keeps the
// sliders' values. The panel's overdrive replaces the one in force; main sets a command-line
// overdrive after this, so that one wins.
void MainWindow::usePanel(PanelInUse panel) {
  checkSetting(panel.file.panel);
  if (!panel_) {
    sliderResponses_ = {SimulationState.GrayResponse, SimulationState.BlackResponse};
  }
  panel_ = std::move(panel);
  SimulationState.OverdrivePercent = panel_->file.panel.overdrivePercent;
  grayGraySlider.setEnabled(false);
  blackGraySlider.setEnabled(false);
  takeResponses();
  recomputeIfRunning();
  updateCaption();
}

// The path is made absolute as for a picture, so the message and the caption name the file in
// full.
void MainWindow::loadPanel(const std::string& path) {
  std::error_code noFolder;
  const std::string absolute =
      path.empty() ? path : std::filesystem::absolute(path, noFolder).lexically_normal().string();
  try {
    usePanel({loadPanelFile(absolute), absolute});
  } catch (const PanelFileError& error) {
    // The cause alone above, the file and the cause below, as for a picture.
    const std::string message = error.what();
    // A message that starts with the prefix is cut to its cause. For example, "cannot read panel
    // /p/a.json: bad key" becomes "bad key", so the box does not repeat the file name above the
    // detail.
    const std::string prefix = "cannot read panel " + absolute + ": ";
    const std::string cause =
        message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
    throw DetailedError(cause, "Cannot read panel " + absolute + ": " + cause);
  }
}

void MainWindow::choosePanel() {
  const QString chosen =
      FileChooser::choose(this, FileChooser::Purpose::Open, QStringLiteral("Load panel file"),
                          QStringLiteral("Panel files (*.json);;All files (*)"));
  if (!chosen.isEmpty()) {
    loadPanel(fromQt(chosen));
  }
}

// Without a panel there is nothing to undo. The overdrive the panel set stays in force.
void MainWindow::useSliderPanel() {
  if (!panel_) {
    return;
  }
  panel_.reset();
  grayGraySlider.setEnabled(true);
  blackGraySlider.setEnabled(true);
  takeResponses();
  recomputeIfRunning();
  updateCaption();
}

// The single place where the state's responses come from, either the panel file or the sliders'
// positions.
void MainWindow::takeResponses() {
  if (panel_) {
    // A panel file's responses hold at its own rate; the model runs at the window's.
    const PanelSetting run = panelAtRate(panel_->file.panel, runRateHz());
    SimulationState.GrayResponse = grayResponseOf(run);
    SimulationState.BlackResponse = blackResponseOf(run);
  } else {
    SimulationState.GrayResponse =
        responseFromPosition(grayGraySlider.value(), rangeOf(grayGraySlider));
    SimulationState.BlackResponse =
        responseFromPosition(blackGraySlider.value(), rangeOf(blackGraySlider));
  }
}

// The range is checked before anything changes, so a refused value leaves the state as it was.
void MainWindow::setOverdrive(int percent) {
  if (!kOverdriveRange.contains(percent)) {
    throw std::invalid_argument("the overdrive must be 0..400 percent");
  }
  SimulationState.OverdrivePercent = percent;
  recomputeIfRunning();
  updateCaption();
}

void MainWindow::setDuty(double percent) {
  // Written as a negated range test, so NaN fails both comparisons and is refused.
  if (!(percent >= kLowestDuty && percent <= kFullDuty)) {
    throw std::invalid_argument("the duty must be 1..100 percent");
  }
  SimulationState.DutyPercent = percent;
  recomputeIfRunning();
  updateCaption();
}

// Both checks run before the state changes, so a refused gamma leaves the one in force; they judge
// it with the current direction.
void MainWindow::setGamma(double gamma) {
  MotionSetting motion;
  motion.gamma = gamma;
  motion.direction = SimulationState.MotionDirection;
  // The model's own words for a value out of range and for a gamma with another direction.
  checkSetting(motion, kWindowPlaneSize.width);
  checkSetting(motion, kWindowPlaneSize.width, kWindowPlaneSize.height);
  SimulationState.Gamma = gamma;
  recomputeIfRunning();
  updateCaption();
}

// Checked against the gamma in force, so a direction other than right under a curve gamma is
// refused by the model's own message.
void MainWindow::setDirection(Direction direction) {
  MotionSetting motion;
  motion.gamma = SimulationState.Gamma;
  motion.direction = direction;
  checkSetting(motion, kWindowPlaneSize.width, kWindowPlaneSize.height);
  SimulationState.MotionDirection = direction;
  recomputeIfRunning();
  updateCaption();
}

void MainWindow::setRefreshRate(double hz) {
  // The negated form refuses NaN as well as values outside the range.
  if (!(hz >= kLowestRefreshRateHz && hz <= kHighestRefreshRateHz)) {
    throw std::invalid_argument("the refresh rate must be 1..1000 Hz");
  }
  refreshRateHz_ = hz;
  // Only a panel file's responses depend on the rate; before the start-up the sliders' are not
  // yet set.
  if (panel_) {
    takeResponses();
  }
  recomputeIfRunning();
  updateCaption();
}

// A rate set from the command line wins; otherwise the rate comes from the frame timer's interval.
double MainWindow::runRateHz() const {
  if (refreshRateHz_) {
    return *refreshRateHz_;
  }
  // The timer's interval is whole nanoseconds: 60 Hz paces at 16,666,667 ns, still 60 Hz.
  const double paced = 1e9 / static_cast<double>(frameTimer().interval().count());
  // Rounded to a thousandth of a hertz. 1e9 / 16666667 is 59.99999880; times 1000 that is
  // 59999.9988, which rounds to 60000 and gives 60.000.
  return std::round(paced * 1000) / 1000;
}

void MainWindow::recomputeIfRunning() {
  // Surfaces[0] is null until the start-up has made the surfaces. A setter called before then, as
  // main's are, only stores its value.
  if (display().Surfaces[0] == nullptr) {
    return;
  }
  if (display().ownPicture()) {
    // The own picture is held in memory: loading it cannot fail.
    live_.recomputeWithPicture();
  } else {
    live_.recompute();
  }
  // At actual size the background run starts again, since every caller has just changed a setting.
  refreshNativeSource(true);
}

// At actual size the background result is the picture; otherwise it is cut from the second
// surface's cell area.
QImage MainWindow::perceivedPicture() const {
  if (showsNativeRows()) {
    return currentNativeResult().picture;
  }
  const PictureSurface* result = display().Surfaces[1].get();
  // A surface that shows no picture has no perceived picture, so the folder the windows reads from
  // is named instead.
  if (result == nullptr || !display().sourcePictureStatus().showsAPicture()) {
    throw DetailedError("No picture has loaded: there is no perceived picture",
                        "The window reads 1.bmp to 10.bmp from the folder " + currentFolder());
  }
  return result->image().copy(kCellRect);
}

void MainWindow::copyPerceivedPicture() {
  QGuiApplication::clipboard()->setImage(perceivedPicture());
}

void MainWindow::savePerceivedPictureAsPng() {
  const QImage picture = perceivedPicture();
  QString suggested = QString::fromStdString(display().shownPictureName());
  // The name loses its extension and gains "~" and ".png": "3.bmp" becomes "~3.png". A name
  // without a dot is kept whole, because left(-1) returns the whole string.
  suggested = QStringLiteral("~") + suggested.left(suggested.lastIndexOf('.')) + ".png";
  QString chosen = FileChooser::choose(this, FileChooser::Purpose::Save,
                                       QStringLiteral("Save perceived picture as PNG"),
                                       QStringLiteral("PNG pictures (*.png)"), suggested);
  if (chosen.isEmpty()) {
    return;
  }
  // The file holds PNG data, so its name says so.
  if (!chosen.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
    chosen += QStringLiteral(".png");
  }
  writePerceivedPng(fromQt(chosen));
}

// At actual size the background's perceived planes are encoded; otherwise the cut image is
// encoded.
void MainWindow::writePerceivedPng(const std::string& fileName) {
  const std::vector<std::uint8_t> bytes =
      showsNativeRows() ? pictureFileBytes(*currentNativeResult().perceived, PictureFileType::Png)
                        : encodePng(perceivedPicture());
  try {
    // Written through writeFileAtomically; its input and output failure gains the absolute name
    // and the cause.
    writeFileAtomically(bytes, fileName);
  } catch (const InOutError& error) {
    std::error_code noFolder;
    const std::string absolute = std::filesystem::absolute(fileName, noFolder).string();
    throw DetailedError(error.what(),
                        "Cannot write " + absolute + ": " + writeCause(fileName, error));
  }
}

CaptionParts MainWindow::captionParts() const {
  CaptionParts parts;
  if (panel_) {
    parts.panelName = panel_->file.panel.name;
    // The panel's own rate and the run rate appear in the caption only when they differ.
    if (runRateHz() != panel_->file.refreshRateHz) {
      parts.panelRateHz = panel_->file.refreshRateHz;
      parts.runRateHz = runRateHz();
    }
  }
  parts.overdrivePercent = SimulationState.OverdrivePercent;
  parts.dutyPercent = SimulationState.DutyPercent;
  parts.gamma = SimulationState.Gamma;
  parts.direction = SimulationState.MotionDirection;
  // A picture name appears only for an opened picture, not for the numbered ones.
  if (!display().sourcePictureStatus().shownOwnPicture.empty()) {
    parts.pictureName = display().shownPictureName();
  }
  // The view and the computing progress belong only to actual size.
  if (showsNativeRows()) {
    parts.view = std::string("actual size") + zoomText(nativeRows_.view().zoom());
    parts.progressPercent = progressPercent_;
  }
  return parts;
}

void MainWindow::updateCaption() { setWindowTitle(windowCaption(captionParts())); }

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Only mouse requests are limited to the display area; a right click elsewhere is ignored so the
  // event goes on.
  const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
  const QPoint inWindow = mapFromGlobal(event->globalPos());
  if (byMouse && !displayArea.geometry().contains(inWindow)) {
    event->ignore();
    return;
  }
  // From the keyboard, at the display area's top-left corner, where the eye already is.
  displayMenu_.popUp(byMouse ? event->globalPos() : displayArea.mapToGlobal(QPoint(16, 16)));
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only when it carries a local file; otherwise no drop arrives.
  if (!droppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) {
    return;
  }
  event->acceptProposedAction();
  // The event is accepted before the load, so a picture that cannot be read still ends the drop
  // and shows in the box.
  reportingErrors([this, &file] { openPicture(fromQt(file)); });
}

void MainWindow::save() {
  const PictureSurface* result = display().Surfaces[1].get();
  // Before the start-up there is no result surface.
  if (result == nullptr) {
    throw Error("No simulated picture to save");
  }
  // The result of a black surface is no result: it must not replace an earlier one.
  if (!display().sourcePictureStatus().showsAPicture()) {
    throw DetailedError("No picture has loaded: there is nothing to save",
                        "The window reads 1.bmp to 10.bmp from the folder " + currentFolder());
  }
  // Named after the picture the result was computed from, which is not the slider's when the
  // slider's picture is missing.
  const std::string name =
      showsNativeRows() ? nativeSaveName() : resultFileName(display().shownPictureName());
  try {
    if (showsNativeRows()) {
      // At actual size, currentNativeResult throws while the run is unfinished, so nothing is
      // written then.
      writeFileAtomically(pictureFileBytes(*currentNativeResult().perceived, PictureFileType::Png),
                          name);
    } else {
      SaveSurfaceAsBitmap(*result, name);
    }
  } catch (const InOutError& error) {
    throw DetailedError(error.what(), "Cannot write " + inFolder(currentFolder(), name) + ": " +
                                          writeCause(name, error));
  }
  // Recorded only after a successful write. Under a panel the slider values do not describe the
  // result, so 0 stands in their place.
  lastSave_ = SavedResult{name,
                          display().shownPictureName(),
                          SimulationState.Speed,
                          panel_ ? 0 : grayGraySlider.value(),
                          panel_ ? 0 : blackGraySlider.value(),
                          settingsText(captionParts()).toStdString(),
                          QTime::currentTime()};
}

void MainWindow::setVisible(bool visible) {
  // The window is centred on the first show only; later shows keep where the user put it.
  if (visible && !shownBefore_) {
    shownBefore_ = true;
    centreOnScreen();
  }
  QWidget::setVisible(visible);
}

void MainWindow::centreOnScreen() {
  // The window's own screen, else the primary one; with no screen at all the window stays where it
  // is.
  const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) {
    return;
  }
  const QRect area = target->geometry();
  const QSize outer = frameGeometry().size();
  // A window larger than the screen is placed at the screen's corner, not off its top-left.
  move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
       area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

void MainWindow::setLeft(int left) { move(left, y()); }

void MainWindow::setTop(int top) { move(x(), top); }

void MainWindow::setWidth(int width) {
  // frame is the outer width minus the client width. With an outer width of 810 and a client of
  // 800, setWidth(800) fixes the client at 790. The result never goes below 1.
  const int frame = frameGeometry().width() - this->width();
  setFixedWidth(std::max(1, width - frame));
}

void MainWindow::setHeight(int height) {
  const int frame = frameGeometry().height() - this->height();
  setFixedHeight(std::max(1, height - frame));
}

void MainWindow::setClientWidth(int width) { setFixedWidth(width); }

void MainWindow::setClientHeight(int height) { setFixedHeight(height); }

}  // namespace tftsim

namespace tftsim {

void MainWindow::setActualSize(bool on) {
  // The action's check is set even when nothing changes, so a refused or repeated toggle leaves
  // the entry matching the state.
  actualSizeAction.setChecked(on);
  if (on == actualSize_) {
    return;
  }
  actualSize_ = on;
  if (on) {
    // A click on the area gives it the arrow keys; Tab still passes it by.
    displayArea.setFocusPolicy(Qt::ClickFocus);
    refreshNativeSource(true);
  } else {
    displayArea.setFocusPolicy(Qt::NoFocus);
    nativePath_.clear();
    // Leaving actual size drops the source, the result and the drag, and sets nativeRun_ to 0, so
    // nativeResultCurrent reports no result.
    nativeSource_.reset();
    nativeRows_.setSource(QImage());
    nativeRows_.setPerceived(QImage());
    nativeResult_.reset();
    nativeRun_ = 0;
    progressPercent_.reset();
    drag_.reset();
    if (nativeGeometry_) {
      nativeGeometry_ = false;
      // The stored layout again, as at start-up.
      if (display().Surfaces[0] != nullptr) {
        startUp();
      }
    }
    DisplayState.RedrawNeeded = true;
  }
  updateCaption();
}

// Does nothing outside actual size or while no picture is shown. rerun asks for a new background
// run even when the picture is unchanged.
void MainWindow::refreshNativeSource(bool rerun) {
  if (!actualSize_) {
    return;
  }
  const SourcePictureStatus& status = display().sourcePictureStatus();
  if (!status.showsAPicture()) {
    return;
  }
  // The path of the picture shown: an opened picture's own path, or the folder's numbered bitmap,
  // such as folder/3.bmp for picture 3.
  const std::string path =
      status.shownOwnPicture.empty()
          ? inFolder(status.folder, std::to_string(*status.shownPicture) + ".bmp")
          : status.shownOwnPicture;
  if (path != nativePath_) {
    SourcePicture picture;
    try {
      // Read from its top-left corner at its own size, with no model size forced.
      picture = readSourcePicture(path, PictureFit::TopLeft, ModelSize{std::nullopt});
    } catch (const SourcePictureError& error) {
      const std::string cause = error.cause().empty() ? error.what() : error.cause();
      throw DetailedError(cause, "Cannot read " + path + ": " + cause);
    }
    nativePath_ = path;
    nativeResult_.reset();
    nativeRun_ = 0;
    progressPercent_.reset();
    nativeRows_.setPerceived(QImage());
    // A picture of exactly the window's picture size needs no separate run. The normal rows and
    // surfaces serve, and the larger geometry is given up.
    if (picture.planes.size() == kWindowPlaneSize) {
      // The window's own size: the rows and Save as without actual size.
      nativeSource_.reset();
      nativeRows_.setSource(QImage());
      DisplayState.RedrawNeeded = true;
      if (nativeGeometry_) {
        nativeGeometry_ = false;
        // Not inside the area's own initialisation, which may be running this.
        QTimer::singleShot(0, this, [this] {
          if (!nativeGeometry_ && display().Surfaces[0] != nullptr) {
            reportingErrors([this] { startUp(); });
          }
        });
      }
      updateCaption();
      return;
    }
    // Shared with the background renderer, which reads the planes while the window keeps them.
    nativeSource_ = std::make_shared<const PicturePlanes>(std::move(picture.planes));
    nativeRows_.setSource(imageOfPlanes(*nativeSource_));
    applyNativeGeometry();
    // A new picture always needs a run, whatever the caller asked.
    rerun = true;
  }
  if (rerun && nativeSource_) {
    runNative();
  }
  updateCaption();
}

void MainWindow::runNative() {
  const SimulationStateRecord& state = SimulationState;
  ModelSetting setting;
  // The responses in force, from the sliders or a panel file, as the window's own model has them.
  setting.panel.grayResponse = state.GrayResponse;
  setting.panel.blackResponse = state.BlackResponse;
  setting.panel.overdrivePercent = state.OverdrivePercent;
  setting.motion.speed = state.Speed;
  setting.motion.dutyPercent = state.DutyPercent;
  setting.motion.gamma = state.Gamma;
  setting.motion.direction = state.MotionDirection;
  // Until this setting's run has ended, no result is the settings' in force, also when the
  // setting is refused.
  nativeRun_ = 0;
  progressPercent_.reset();
  checkSetting(setting, nativeSource_->width(), nativeSource_->height());
  nativeRun_ = background_->start(nativeSource_, setting);
  // The caption shows computing from 0 % until the first progress report arrives.
  progressPercent_ = 0;
}

void MainWindow::nativeProgress(std::uint64_t run, int done, int total) {
  // Reports from any other run are dropped, and a zero total would divide by zero.
  if (run != nativeRun_ || total <= 0) {
    return;
  }
  // The product is taken in 64 bits so that large counts do not overflow: 3 of 8 gives 300 / 8,
  // which is 37.
  const int percent = static_cast<int>(std::int64_t{done} * 100 / total);
  // The caption updates only when the whole percent changes.
  if (progressPercent_ != percent) {
    progressPercent_ = percent;
    updateCaption();
  }
}

void MainWindow::nativeFinished(BackgroundResult result) {
  // A stale result would put another setting's picture beside the caption's.
  if (result.run != nativeRun_) {
    return;
  }
  nativeRows_.setPerceived(result.picture);
  nativeResult_ = std::move(result);
  progressPercent_.reset();
  updateCaption();
}

void MainWindow::nativeFailed(std::uint64_t run, const std::string& message) {
  // A failure of a run that has been replaced is not shown.
  if (run != nativeRun_) {
    return;
  }
  progressPercent_.reset();
  updateCaption();
  ErrorBox::show(Error(message));
}

bool MainWindow::nativeResultCurrent() const {
  // A result counts only if it is the run started last and that run has not been cleared by a new
  // setting or by leaving actual size.
  return nativeResult_ && nativeRun_ != 0 && nativeResult_->run == nativeRun_;
}

const BackgroundResult& MainWindow::currentNativeResult() const {
  if (!nativeResultCurrent()) {
    throw DetailedError("The perceived picture at its own size is not ready yet",
                        "It is ready once the caption no longer says \"computing\".");
  }
  return *nativeResult_;
}

std::string MainWindow::nativeSaveName() const {
  std::string name = resultFileName(display().shownPictureName());
  // The last four characters are replaced, so ~photo.bmp becomes ~photo.png.
  return name.substr(0, name.size() - 4) + ".png";
}

void MainWindow::applyNativeGeometry() {
  nativeGeometry_ = true;
  const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  // Without any screen, a 1920 by 1080 area is assumed.
  const QRect room = target != nullptr ? target->availableGeometry() : QRect(0, 0, 1920, 1080);
  const QSize frame = frameGeometry().size() - size();
  const QSize picture = nativeRows_.source().size();
  // The client width follows the picture, kept between 800 and the screen's room. The height holds
  // the controls and three picture rows. For a 1000 by 300 picture, 1920 by 1040 of room and a
  // frame of 0 by 30, the client is 1000 by 960, since 60 + 900 is less than 1010.
  const int width = std::clamp(picture.width(), kLeastNativeClient.width(),
                               std::max(kLeastNativeClient.width(), room.width() - frame.width()));
  const int height =
      std::clamp(kControlsHeight + 3 * picture.height(), kLeastNativeClient.height(),
                 std::max(kLeastNativeClient.height(), room.height() - frame.height()));
  // Lifts the fixed size set earlier, so the window can be resized at actual size.
  setMinimumSize(kLeastNativeClient);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  nativeClient_ = QSize(width, height);
  resize(nativeClient_);
  // Centred in the available area, including the frame, and never placed above or left of it.
  move(room.x() + std::max(0, (room.width() - width - frame.width()) / 2),
       room.y() + std::max(0, (room.height() - height - frame.height()) / 2));
  placeNativeArea();
}

void MainWindow::placeNativeArea() {
  const int width = nativeClient_.width();
  // The area takes the height below the controls, at least 3 pixels.
  const int height = std::max(3, nativeClient_.height() - kControlsHeight);
  // The view knows its rows at once, before a tick has drawn them.
  nativeRows_.view().setRow(NativeRows::rowRect(QSize(width, height), 0).size());
  displayArea.setTop(kControlsHeight);
  displayArea.setLeft(0);
  displayArea.setWidth(width);
  displayArea.setSurfaceWidth(width);
  displayArea.setHeight(height);
  displayArea.setSurfaceHeight(height);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only a size that differs from the stored one re-places the area, so the resize made by
  // applyNativeGeometry does not do the work twice.
  if (nativeGeometry_ && event->size() != nativeClient_) {
    nativeClient_ = event->size();
    reportingErrors([this] { placeNativeArea(); });
  }
}

void MainWindow::setZoom(ViewZoom zoom) {
  nativeRows_.view().setZoom(zoom);
  viewChanged();
}

void MainWindow::zoomIn() {
  nativeRows_.view().zoomIn();
  viewChanged();
}

void MainWindow::zoomOut() {
  nativeRows_.view().zoomOut();
  viewChanged();
}

void MainWindow::viewChanged() {
  nativeRows_.viewChanged();
  updateCaption();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Outside actual size, or for other widgets, events pass on untouched.
  if (watched != &displayArea || !showsNativeRows()) {
    return QWidget::eventFilter(watched, event);
  }
  NativeView& view = nativeRows_.view();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        // The drag remembers the pointer and the view origin at the press.
        drag_ = std::pair{mouse->globalPosition().toPoint(), view.origin()};
      }
      break;
    }
    case QEvent::MouseMove:
      if (drag_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Each move starts again from the press origin and applies the whole offset, so small
        // moves do not accumulate.
        view.setOrigin(drag_->second);
        view.dragBy(mouse->globalPosition().toPoint() - drag_->first);
        viewChanged();
      }
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        drag_.reset();
      }
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The step is in view pixels: 64 divided by the integer scale, with a scale below 1 counted
      // as 1 and a step of at least 1. At scale 2 the step is 32.
      const int step = std::max(1, kPanStep / std::max(1, static_cast<int>(view.scale())));
      const QPoint by = key == Qt::Key_Left    ? QPoint(-step, 0)
                        : key == Qt::Key_Right ? QPoint(step, 0)
                        : key == Qt::Key_Up    ? QPoint(0, -step)
                        : key == Qt::Key_Down  ? QPoint(0, step)
                                               : QPoint();
      if (!by.isNull()) {
        view.setOrigin(view.origin() + by);
        viewChanged();
        // Arrow keys are consumed here; any other key passes on.
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tftsim
