#include "AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr const char *kCodePage = "windows-1250";
}

QString AnsiCodec::toUnicode(const QByteArray &bytes) {
  QStringDecoder decoder(kCodePage);
  if (!decoder.isValid())
    return QString::fromLatin1(bytes);
  return decoder.decode(bytes);
}

QByteArray AnsiCodec::fromUnicode(const QString &text) {
  QStringEncoder encoder(kCodePage);
  if (!encoder.isValid())
    return text.toLatin1();
  return encoder.encode(text);
}
