#include "OwnFileText.h"

#include "ErrorText.h"

#include <QStringDecoder>

namespace {

AnsiCodec::Encoded encodeUtf8(const QString &text);

} // namespace

QString OwnFileText::decode(QByteArrayView bytes, Encoding encoding) {
  if (encoding != Encoding::CodePage) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
      return text;
  }
  return AnsiCodec::toUnicode(bytes);
}

AnsiCodec::Encoded OwnFileText::encode(const QString &text, Encoding encoding) {
  if (encoding == Encoding::CodePage)
    return AnsiCodec::encode(text);
  AnsiCodec::Encoded utf8 = encodeUtf8(text);
  if (encoding == Encoding::Utf8 || !utf8.ok())
    return utf8;
  // The code page where it holds the text and its bytes read back as the same text.
  AnsiCodec::Encoded inCodePage = AnsiCodec::encode(text);
  if (inCodePage.ok() && decode(inCodePage.bytes, encoding) == text)
    return inCodePage;
  return utf8;
}

namespace {

AnsiCodec::Encoded encodeUtf8(const QString &text) {
  AnsiCodec::Encoded result;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // The control characters a line cannot hold are refused as for the code page, in its words.
    if (c.unicode() < 0x20) {
      const AnsiCodec::Encoded control = AnsiCodec::encode(QString(c));
      if (!control.ok()) {
        result.refusal = control.refusal;
        return result;
      }
    }
    const bool paired = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    if (c.isSurrogate() && !paired) {
      result.refusal =
          ErrorText::text("The text contains the character %1, which cannot be written.")
              .arg(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
      return result;
    }
    if (paired)
      ++i;
  }
  result.bytes = text.toUtf8();
  return result;
}

} // namespace
