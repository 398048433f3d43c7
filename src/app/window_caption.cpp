/*
 * Builds the window title from the caption parts. settingsText lists only the settings that differ
 * from their defaults. windowCaption adds the picture name, the view and the progress, and joins
 * them after "TFT - ", or gives plain "TFT" when nothing is listed.
 */
#include "window_caption.h"

#include <QFile>
#include <QStringList>

#include "analysis/decimal_text.h"
#include "core/model_setting.h"

namespace tftsim {

QString settingsText(const CaptionParts& parts) {
  QStringList shown;
  if (!parts.panelName.empty()) {
    QString panel = QStringLiteral("panel ") + QString::fromStdString(parts.panelName);
    // The rates appear only when both are known: the file's rate through decimalText, the run rate
    // to four significant digits.
    if (parts.panelRateHz && parts.runRateHz) {
      panel += QStringLiteral(" (%1 Hz) at %2 Hz")
                   .arg(QString::fromStdString(decimalText(*parts.panelRateHz)),
                        QString::number(*parts.runRateHz, 'g', 4));
    }
    shown << panel;
  }
  // Parts at their defaults (0 % overdrive, no strobe, kNoGamma, moving right) add nothing to the
  // list.
  if (parts.overdrivePercent != 0) {
    shown << QStringLiteral("overdrive %1 %").arg(parts.overdrivePercent);
  }
  if (isStrobed(parts.dutyPercent)) {
    shown << QStringLiteral("strobed %1 %")
                 .arg(QString::fromStdString(decimalText(parts.dutyPercent)));
  }
  // The sRGB curve is named as such. Any other gamma except kNoGamma is shown by its value.
  if (parts.gamma == kSrgbGamma) {
    shown << QStringLiteral("sRGB curve");
  } else if (parts.gamma != kNoGamma) {
    shown << QStringLiteral("gamma %1").arg(QString::fromStdString(decimalText(parts.gamma)));
  }
  if (parts.direction != Direction::Right) {
    const std::string name(directionName(parts.direction));
    shown << QStringLiteral("moving ") + QString::fromStdString(name);
  }
  return shown.join(QStringLiteral(", "));
}

QString windowCaption(const CaptionParts& parts) {
  QString differs = settingsText(parts);
  if (!parts.pictureName.empty()) {
    const QString picture = QFile::decodeName(QByteArray::fromStdString(parts.pictureName));
    // The picture joins with ", " only when something precedes it, so the text never starts with a
    // separator.
    differs = differs.isEmpty() ? picture : differs + QStringLiteral(", ") + picture;
  }
  QStringList more;
  if (!parts.view.empty()) {
    more << QString::fromStdString(parts.view);
  }
  // Progress appears only while a percentage is set, e.g. "computing 40 %".
  if (parts.progressPercent) {
    more << QStringLiteral("computing %1 %").arg(*parts.progressPercent);
  }
  if (!more.isEmpty()) {
    differs = differs.isEmpty() ? more.join(QStringLiteral(", "))
                                : differs + QStringLiteral(", ") + more.join(QStringLiteral(", "));
  }
  // An empty text leaves the bare title "TFT", without the dash.
  return differs.isEmpty() ? QStringLiteral("TFT") : QStringLiteral("TFT - ") + differs;
}

}  // namespace tftsim
