#include "XmlText.h"

#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray kWindows1250("windows-1250");

bool isWindows1250(const QByteArray &name) {
  const QByteArray upper = Ascii::upper(name);
  return upper == "WINDOWS-1250" || upper == "CP1250" || upper == "X-CP1250";
}

QString codePoint(char32_t c) {
  return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QByteArray XmlText::declaredEncoding(QByteArrayView bytes) {
  // The declaration comes first and is short; nothing past its end is looked at.
  const QByteArray head = bytes.first(std::min<qsizetype>(bytes.size(), 256)).toByteArray();
  if (!head.startsWith("<?xml"))
    return {};
  const qsizetype end = head.indexOf("?>");
  if (end < 0)
    return {};
  static const QRegularExpression encoding(
      QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
  const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(head.left(end)));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

XmlText::Decoded XmlText::decode(QByteArrayView bytes) {
  Decoded result;
  QByteArrayView body = bytes;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    result.encoding = "UTF-8";
    result.byteOrderMark = true;
    body = bytes.sliced(3);
  } else if (bytes.startsWith("\xFF\xFE")) {
    result.encoding = "UTF-16LE";
    result.byteOrderMark = true;
    body = bytes.sliced(2);
  } else if (bytes.startsWith("\xFE\xFF")) {
    result.encoding = "UTF-16BE";
    result.byteOrderMark = true;
    body = bytes.sliced(2);
  } else {
    result.encoding = declaredEncoding(bytes);
    if (result.encoding.isEmpty())
      result.encoding = kWindows1250;
  }
  if (isWindows1250(result.encoding)) {
    result.text = AnsiCodec::toUnicode(body);
    return result;
  }
  QStringDecoder decoder(result.encoding.constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid())
    throw VeldrError(QStringLiteral("The file names the encoding \"%1\", which this system cannot "
                                    "read.")
                         .arg(QString::fromLatin1(result.encoding)));
  result.text = decoder.decode(body);
  if (decoder.hasError())
    throw VeldrError(
        QStringLiteral("The file is not valid %1 text.").arg(QString::fromLatin1(result.encoding)));
  return result;
}

XmlText::Encoded XmlText::encode(const QString &text, const Decoded &format) {
  Encoded result;
  if (isWindows1250(format.encoding)) {
    AnsiCodec::Encoded bytes = AnsiCodec::encode(text, AnsiCodec::Purpose::Memo);
    result.bytes = std::move(bytes.bytes);
    result.refusal = std::move(bytes.refusal);
    return result;
  }
  // Unicode encodings hold every character; a lone surrogate is the one thing they cannot hold.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool paired = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    if (paired) {
      ++i;
      continue;
    }
    if (c.isSurrogate()) {
      result.refusal = QStringLiteral("The text holds the character %1, which cannot be written.")
                           .arg(codePoint(c.unicode()));
      return result;
    }
  }
  QStringEncoder encoder(format.encoding.constData(), QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) {
    result.refusal = QStringLiteral("This system cannot write the encoding \"%1\".")
                         .arg(QString::fromLatin1(format.encoding));
    return result;
  }
  QByteArray bytes = encoder.encode(text);
  if (!format.encoding.startsWith("UTF")) {
    // Another single-byte or legacy encoding: every character must come back as itself.
    QStringDecoder back(format.encoding.constData(), QStringConverter::Flag::Stateless);
    if (encoder.hasError() || back.decode(bytes) != text) {
      for (qsizetype i = 0; i < text.size(); ++i) {
        QStringEncoder one(format.encoding.constData(), QStringConverter::Flag::Stateless);
        QStringDecoder oneBack(format.encoding.constData(), QStringConverter::Flag::Stateless);
        if (oneBack.decode(one.encode(text.mid(i, 1))) != text.mid(i, 1)) {
          result.refusal = QStringLiteral("The character \"%1\" (%2) cannot be written in the "
                                          "file's encoding %3. Nothing was written.")
                               .arg(text.mid(i, 1), codePoint(text[i].unicode()),
                                    QString::fromLatin1(format.encoding));
          return result;
        }
      }
    }
  }
  if (format.byteOrderMark) {
    if (format.encoding == "UTF-8")
      bytes.prepend("\xEF\xBB\xBF");
    else if (format.encoding == "UTF-16LE")
      bytes.prepend("\xFF\xFE");
    else if (format.encoding == "UTF-16BE")
      bytes.prepend("\xFE\xFF");
  }
  result.bytes = std::move(bytes);
  return result;
}
