#include "swap_presenter.h"

#include <QExposeEvent>
#include <QSurfaceFormat>

#include "picture_surface.h"

namespace tftsim {
namespace {

// Desktop OpenGL names, so as not to depend on a header that defines them.
constexpr unsigned kBgra = 0x80E1;
constexpr unsigned kUnpackRowLength = 0x0CF2;

}  // namespace

SwapPresenter::SwapPresenter(const PictureSurface& surface) : surface_(surface) {
  setSurfaceType(QSurface::OpenGLSurface);
  // It only shows the frames: a click, the context menu and a drop go to the widgets beneath.
  setFlag(Qt::WindowTransparentForInput);
  QSurfaceFormat format;
  format.setSwapInterval(1);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  setFormat(format);
  create();
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(format);
  if (!context->create() || context->isOpenGLES()) {
    return;
  }
  context_ = std::move(context);
  if (!makeCurrent()) {
    context_.reset();
    return;
  }
  gl_.initializeOpenGLFunctions();
  if (!blitter_.create()) {
    context_->doneCurrent();
    context_.reset();
  }
}

SwapPresenter::~SwapPresenter() noexcept {
  if (context_ && context_->makeCurrent(this)) {
    blitter_.destroy();
    if (texture_ != 0) gl_.glDeleteTextures(1, &texture_);
    context_->doneCurrent();
  }
}

bool SwapPresenter::makeCurrent() { return context_ && context_->makeCurrent(this); }

void SwapPresenter::upload(const QRect& area) {
  const QImage& image = surface_.image();
  if (texture_ == 0) {
    gl_.glGenTextures(1, &texture_);
  }
  gl_.glBindTexture(GL_TEXTURE_2D, texture_);
  if (textureSize_ != image.size()) {
    textureSize_ = image.size();
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, kBgra,
                     GL_UNSIGNED_BYTE, image.constBits());
    return;
  }
  const QRect part = area & image.rect();
  if (part.isEmpty()) {
    return;
  }
  // RGB32 words are B, G, R, A bytes in memory: BGRA uploads them as they are.
  gl_.glPixelStorei(kUnpackRowLength, static_cast<int>(image.bytesPerLine() / 4));
  gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, part.x(), part.y(), part.width(), part.height(), kBgra,
                      GL_UNSIGNED_BYTE, image.constScanLine(part.y()) + part.x() * 4);
  gl_.glPixelStorei(kUnpackRowLength, 0);
}

void SwapPresenter::draw() {
  const QSize pixels = size() * devicePixelRatio();
  gl_.glViewport(0, 0, pixels.width(), pixels.height());
  gl_.glClearColor(0, 0, 0, 1);
  gl_.glClear(GL_COLOR_BUFFER_BIT);
  if (texture_ == 0 || textureSize_.isEmpty()) {
    return;
  }
  // Unscaled at the top-left: the texture's own size in the window's pixels.
  const QRect target(QPoint(0, 0), textureSize_);
  blitter_.bind();
  blitter_.blit(texture_, QOpenGLTextureBlitter::targetTransform(target, QRect(QPoint(), pixels)),
                QOpenGLTextureBlitter::OriginTopLeft);
  blitter_.release();
}

bool SwapPresenter::present(const QRect& changed) {
  if (!isExposed() || surface_.image().isNull() || !makeCurrent()) {
    return false;
  }
  upload(changed);
  draw();
  const auto start = std::chrono::steady_clock::now();
  context_->swapBuffers(this);
  lastSwap_ = std::chrono::steady_clock::now() - start;
  return true;
}

void SwapPresenter::exposeEvent(QExposeEvent*) {
  // The window system asks for the picture: show the current one at once.
  if (isExposed() && !surface_.image().isNull() && makeCurrent()) {
    upload(surface_.image().rect());
    draw();
    context_->swapBuffers(this);
  }
}

}  // namespace tftsim
