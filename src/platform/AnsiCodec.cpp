#include "AnsiCodec.h"
#include "ErrorText.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

constexpr const char *kCodePage = "windows-1250";

// The upper half of windows-1250, for systems without a converter for it (Qt without ICU, as on
// Windows). The five bytes the code page leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) keep
// their Latin-1 meaning, as Windows' own conversion gives them.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The code page as a table of its 256 bytes, built once from the system's converter (the table
// above when it has none), with the way back for every character it holds.
struct CodePage {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, char> fromUnicode;

  CodePage() {
    QStringDecoder decoder(kCodePage);
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      char16_t unit = AnsiCodec::builtInUnit(static_cast<unsigned char>(byte));
      if (decoder.isValid()) {
        const QString text = decoder.decode(QByteArrayView(&c, 1));
        decoder.resetState();
        // A byte the converter does not map keeps its Latin-1 meaning, so every byte shows as
        // some character and goes back as itself.
        unit = text.size() == 1 && text[0] != QChar::ReplacementCharacter ? text[0].unicode()
                                                                          : char16_t(byte);
      }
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

// Four digits are a minimum: 0x1A gives U+001A, 0x1F600 gives U+1F600.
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
  // Only characters that refusedControl turned down get here, so what is left is 0x1A.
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

char16_t AnsiCodec::builtInUnit(unsigned char byte) {
  return byte < 0x80 ? char16_t(byte) : kUpperHalf[size_t(byte - 0x80)];
}

QString AnsiCodec::toUnicode(QByteArrayView bytes) {
  const CodePage &table = codePage();
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  // The cast matters where char is signed: byte 0xE9 would otherwise become a negative index.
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
