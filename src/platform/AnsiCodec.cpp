#include "AnsiCodec.h"
#include "ErrorText.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

constexpr const char *kCodePage = "windows-1250";

// The code page as a table of its 256 bytes, built once from the system's converter (Latin-1
// when it has none), with the way back for every character it holds.
struct CodePage {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, char> fromUnicode;

  CodePage() {
    QStringDecoder decoder(kCodePage);
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      QString text;
      if (decoder.isValid()) {
        text = decoder.decode(QByteArrayView(&c, 1));
        decoder.resetState();
      }
      // A byte the converter does not map keeps its Latin-1 meaning, so every byte shows as
      // some character and goes back as itself.
      const char16_t unit = text.size() == 1 && text[0] != QChar::ReplacementCharacter
                                ? text[0].unicode()
                                : char16_t(byte);
      toUnicode[size_t(byte)] = unit;
      if (!fromUnicode.contains(unit))
        fromUnicode.insert(unit, c);
    }
  }
};

const CodePage &codePage() {
  static const CodePage table;
  return table;
}

QString codePoint(char32_t c) {
  return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

QString controlName(char32_t c) {
  switch (c) {
  case 0x00:
    return QStringLiteral("NUL");
  case 0x0A:
    return ErrorText::text("line feed");
  case 0x0D:
    return ErrorText::text("carriage return");
  default:
    return QStringLiteral("Ctrl+Z");
  }
}

bool refusedControl(char32_t c, AnsiCodec::Purpose purpose) {
  if (c == 0x00 || c == 0x1A)
    return true;
  return purpose == AnsiCodec::Purpose::Line && (c == 0x0A || c == 0x0D);
}

} // namespace

QString AnsiCodec::toUnicode(QByteArrayView bytes) {
  const CodePage &table = codePage();
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i)
    out[i] = QChar(table.toUnicode[static_cast<unsigned char>(bytes[i])]);
  return text;
}

AnsiCodec::Encoded AnsiCodec::encode(const QString &text, Purpose purpose) {
  const CodePage &table = codePage();
  Encoded result;
  result.bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (refusedControl(unit, purpose)) {
      result.refusal = ErrorText::text(purpose == Purpose::Line
                                           ? "The text contains the character %1 (%2), which "
                                             "cannot be written into a line of the file."
                                           : "The text contains the character %1 (%2), which "
                                             "cannot be written into a description.")
                           .arg(codePoint(unit), controlName(unit));
      result.bytes.clear();
      return result;
    }
    const auto found = table.fromUnicode.constFind(unit);
    if (found == table.fromUnicode.constEnd() || QChar::isSurrogate(unit)) {
      char32_t c = unit;
      qsizetype length = 1;
      if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
        length = 2;
      }
      result.refusal = ErrorText::text("The character \"%1\" (%2) cannot be written in the "
                                       "windows-1250 code page of the file. Nothing was written.")
                           .arg(text.mid(i, length), codePoint(c));
      result.bytes.clear();
      return result;
    }
    result.bytes.append(*found);
  }
  return result;
}
