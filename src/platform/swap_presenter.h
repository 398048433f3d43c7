#pragma once

// Presents a picture surface through an OpenGL window whose buffer swap waits for the vertical
// blank (swap interval 1), where the driver gives one. It reports how long each swap took, so
// that the frame timer can tell a swap that waited from one that did not. Desktop OpenGL only.

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>
#include <QWindow>
#include <chrono>
#include <memory>

namespace tftsim {

class PictureSurface;

class SwapPresenter final : public QWindow {
 public:
  /// Shows the surface, which must outlive the presenter.
  explicit SwapPresenter(const PictureSurface& surface);
  ~SwapPresenter() noexcept override;

  /// False where no desktop OpenGL context with a window surface can be had.
  bool isUsable() const { return context_ != nullptr; }

  /// Uploads the changed area and swaps; false when nothing was shown (no context, not exposed).
  bool present(const QRect& changed);
  /// How long the last present's swap took.
  std::chrono::nanoseconds lastSwapDuration() const { return lastSwap_; }

 protected:
  void exposeEvent(QExposeEvent* event) override;

 private:
  bool makeCurrent();
  void upload(const QRect& area);
  void draw();

  const PictureSurface& surface_;
  std::unique_ptr<QOpenGLContext> context_;
  QOpenGLFunctions gl_;
  QOpenGLTextureBlitter blitter_;
  unsigned texture_ = 0;
  QSize textureSize_;
  std::chrono::nanoseconds lastSwap_{0};
};

}  // namespace tftsim
