#include "XmlText.h"

#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/SystemCodePage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

const QByteArray kWindows1250("windows-1250");

bool isWindows1250(const QByteArray &name) {
  const QByteArray upper = Ascii::upper(name);
  return upper == "WINDOWS-1250" || upper == "CP1250" || upper == "X-CP1250";
}

bool isUnicode(const QByteArray &name) {
  return Ascii::upper(name).startsWith("UTF");
}

QString codePoint(char32_t c) {
  return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The first surrogate without its partner, or -1. Unicode encodings hold every character but
// these.
qsizetype loneSurrogate(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      return i;
  }
  return -1;
}

// The encoding a text is written in: UTF-16 and UTF-32 without a byte order named are written
// little-endian, as this system's readers expect them.
QByteArray writtenEncoding(const QByteArray &name) {
  const QByteArray upper = Ascii::upper(name);
  if (upper == "UTF-16")
    return "UTF-16LE";
  if (upper == "UTF-32")
    return "UTF-32LE";
  return name;
}

// The byte-order mark a text is written with: a UTF-16 or UTF-32 file always has one, so that
// every reader knows its encoding before it reads a character; a UTF-8 file when it had one.
QByteArrayView byteOrderMark(const XmlText::Decoded &format) {
  const QByteArray name = Ascii::upper(writtenEncoding(format.encoding));
  if (name == "UTF-16LE")
    return QByteArrayView("\xFF\xFE", 2);
  if (name == "UTF-16BE")
    return QByteArrayView("\xFE\xFF", 2);
  if (name == "UTF-32LE")
    return QByteArrayView("\xFF\xFE\0\0", 4);
  if (name == "UTF-32BE")
    return QByteArrayView("\0\0\xFE\xFF", 4);
  if (name == "UTF-8" && format.byteOrderMark)
    return QByteArrayView("\xEF\xBB\xBF", 3);
  return {};
}

// The number of UTF-16 units of the character at i.
qsizetype characterLength(const QString &text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

char32_t characterAt(const QString &text, qsizetype i) {
  return characterLength(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                       : char32_t(text[i].unicode());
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
  // The byte-order marks; UTF-32 LE's begins like UTF-16 LE's and is looked for first.
  static const struct {
    QByteArrayView mark;
    const char *encoding;
  } marks[] = {{QByteArrayView("\xEF\xBB\xBF", 3), "UTF-8"},
               {QByteArrayView("\xFF\xFE\0\0", 4), "UTF-32LE"},
               {QByteArrayView("\0\0\xFE\xFF", 4), "UTF-32BE"},
               {QByteArrayView("\xFF\xFE", 2), "UTF-16LE"},
               {QByteArrayView("\xFE\xFF", 2), "UTF-16BE"}};
  // Without a mark, the first character "<" of the declaration tells a file of 16- or 32-bit
  // units and its byte order.
  static const struct {
    QByteArrayView start;
    const char *encoding;
  } starts[] = {{QByteArrayView("<\0\0\0", 4), "UTF-32LE"},
                {QByteArrayView("\0\0\0<", 4), "UTF-32BE"},
                {QByteArrayView("<\0?\0", 4), "UTF-16LE"},
                {QByteArrayView("\0<\0?", 4), "UTF-16BE"}};
  for (const auto &[mark, encoding] : marks) {
    if (bytes.startsWith(mark)) {
      result.encoding = encoding;
      result.byteOrderMark = true;
      body = bytes.sliced(mark.size());
      break;
    }
  }
  if (result.encoding.isEmpty()) {
    for (const auto &[start, encoding] : starts)
      if (bytes.startsWith(start)) {
        result.encoding = encoding;
        break;
      }
  }
  if (result.encoding.isEmpty())
    result.encoding = declaredEncoding(bytes);
  if (result.encoding.isEmpty())
    result.encoding = kWindows1250;
  if (isWindows1250(result.encoding)) {
    result.text = AnsiCodec::toUnicode(body);
    return result;
  }
  // A second byte-order mark after the first is a character of the text: it must come back.
  QStringDecoder decoder(result.encoding.constData(),
                         QStringConverter::Flag::Stateless |
                             QStringConverter::Flag::ConvertInitialBom);
  if (!decoder.isValid()) {
    // Where Qt has no converter for it, the system's own code page.
    if (SystemCodePage::supports(result.encoding)) {
      std::optional<QString> text = SystemCodePage::decode(result.encoding, body);
      if (!text)
        throw VeldrError(ErrorText::text("The file is not valid %1 text.")
                             .arg(QString::fromLatin1(result.encoding)));
      result.text = std::move(*text);
      return result;
    }
    throw VeldrError(
        ErrorText::text("The file declares the encoding \"%1\", which this system cannot "
                        "read.")
            .arg(QString::fromLatin1(result.encoding)));
  }
  result.text = decoder.decode(body);
  // Qt's UTF-16 decoder lets an odd last byte and a lone surrogate pass without an error; the
  // bytes are valid exactly when the text gives them back unchanged.
  const bool broken =
      decoder.hasError() ||
      (isUnicode(result.encoding) &&
       (loneSurrogate(result.text) >= 0 ||
        QByteArray(QStringEncoder(result.encoding.constData(), QStringConverter::Flag::Stateless)
                       .encode(result.text)) != body));
  if (broken)
    throw VeldrError(ErrorText::text("The file is not valid %1 text.")
                         .arg(QString::fromLatin1(result.encoding)));
  return result;
}

namespace {

// The text in a legacy encoding that the system's code pages convert: every character must come
// back as itself, or the refusal names the first that does not.
XmlText::Encoded encodeInSystemCodePage(const QString &text, const QByteArray &encoding) {
  XmlText::Encoded result;
  if (std::optional<QByteArray> bytes = SystemCodePage::encode(encoding, text)) {
    result.bytes = std::move(*bytes);
    return result;
  }
  for (qsizetype i = 0; i < text.size(); i += characterLength(text, i)) {
    const QString one = text.mid(i, characterLength(text, i));
    if (!SystemCodePage::encode(encoding, one)) {
      result.refusal =
          ErrorText::text("The character \"%1\" (%2) cannot be written in the "
                          "file's encoding %3. Nothing was written.")
              .arg(one, codePoint(characterAt(text, i)), QString::fromLatin1(encoding));
      return result;
    }
  }
  result.refusal = ErrorText::text("The text cannot be written unchanged in the file's "
                                   "encoding %1. Nothing was written.")
                       .arg(QString::fromLatin1(encoding));
  return result;
}

} // namespace

XmlText::Encoded XmlText::encode(const QString &text, const Decoded &format) {
  Encoded result;
  if (isWindows1250(format.encoding)) {
    // The code page's own rule refuses these two as well; the refusal names the file here.
    for (const QChar c : text) {
      if (c.unicode() == 0x00 || c.unicode() == 0x1A) {
        result.refusal =
            ErrorText::text("The text contains the character %1 (%2), which cannot be written into "
                            "the file. Nothing was written.")
                .arg(codePoint(c.unicode()),
                     c.unicode() == 0 ? QStringLiteral("NUL") : QStringLiteral("Ctrl+Z"));
        return result;
      }
    }
    AnsiCodec::Encoded bytes = AnsiCodec::encode(text, AnsiCodec::Purpose::Memo);
    result.bytes = std::move(bytes.bytes);
    result.refusal = std::move(bytes.refusal);
    return result;
  }
  if (const qsizetype lone = loneSurrogate(text); lone >= 0) {
    result.refusal = ErrorText::text("The text contains the character %1, which cannot be written.")
                         .arg(codePoint(text[lone].unicode()));
    return result;
  }
  QStringEncoder encoder(writtenEncoding(format.encoding).constData(),
                         QStringConverter::Flag::Stateless);
  if (!encoder.isValid()) {
    if (SystemCodePage::supports(format.encoding))
      return encodeInSystemCodePage(text, format.encoding);
    result.refusal = ErrorText::text("This system cannot write the encoding \"%1\".")
                         .arg(QString::fromLatin1(format.encoding));
    return result;
  }
  QByteArray bytes = encoder.encode(text);
  if (!isUnicode(format.encoding)) {
    // Another single-byte or legacy encoding: every character must come back as itself.
    QStringDecoder back(format.encoding.constData(), QStringConverter::Flag::Stateless);
    if (encoder.hasError() || back.decode(bytes) != text) {
      for (qsizetype i = 0; i < text.size(); i += characterLength(text, i)) {
        const QString one = text.mid(i, characterLength(text, i));
        QStringEncoder oneOut(format.encoding.constData(), QStringConverter::Flag::Stateless);
        QStringDecoder oneBack(format.encoding.constData(), QStringConverter::Flag::Stateless);
        if (oneBack.decode(oneOut.encode(one)) != one) {
          result.refusal =
              ErrorText::text("The character \"%1\" (%2) cannot be written in the "
                              "file's encoding %3. Nothing was written.")
                  .arg(one, codePoint(characterAt(text, i)), QString::fromLatin1(format.encoding));
          return result;
        }
      }
      // Each character alone comes back, the whole text does not (an encoding that shifts
      // between character sets): the text is still not written changed.
      result.refusal = ErrorText::text("The text cannot be written unchanged in the file's "
                                       "encoding %1. Nothing was written.")
                           .arg(QString::fromLatin1(format.encoding));
      return result;
    }
  }
  if (const QByteArrayView mark = byteOrderMark(format); !mark.isEmpty())
    bytes.prepend(mark);
  result.bytes = std::move(bytes);
  return result;
}
