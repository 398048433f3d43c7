#include "offscreen_application.h"

#include <QByteArray>
#include <QString>

namespace tftsim {
namespace {

QtMessageHandler outerHandler = nullptr;

// Without a login session (a container, a service) Qt says at start-up that XDG_RUNTIME_DIR is
// not set and takes a folder of its own instead, which the programs never use. That line would
// stand beside a program's own messages, so it alone is dropped.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
    return;
  }
  // Qt hands back its default handler where none was installed, so there is always one.
  outerHandler(type, context, message);
}

}  // namespace

std::unique_ptr<QApplication> startOffscreenApplication(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  }
  outerHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(outerHandler);
  return application;
}

}  // namespace tftsim
