/*
 * Converts between QString and legacy 8-bit or multibyte encodings through Windows' code pages; on
 * other systems every call answers false or nothing. Each call looks the encoding's name up again
 * in a fixed table, so nothing is kept between calls and they may come in any order. An encoding
 * that the lookup refuses gives no result even for empty input, because the name is checked first.
 * Encoding ends by decoding its own output, so a change to decoding also changes which texts can
 * be encoded.
 */
#include "SystemCodePage.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>
#endif

namespace {

#ifdef Q_OS_WIN
// The Windows code page of an encoding's name; 0 when there is none.
UINT codePageOf(QByteArrayView encoding) {
  static const struct {
    const char *name;
    UINT codePage;
  } known[] = {{"ISO-8859-1", 28591},  {"ISO-8859-2", 28592},     {"ISO-8859-3", 28593},
               {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},     {"ISO-8859-6", 28596},
               {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598},     {"ISO-8859-9", 28599},
               {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},    {"Shift_JIS", 932},
               {"SJIS", 932},          {"windows-31J", 932},      {"EUC-JP", 20932},
               {"GBK", 936},           {"GB2312", 936},           {"Big5", 950},
               {"EUC-KR", 949},        {"KOI8-R", 20866},         {"KOI8-U", 21866},
               {"IBM866", 866},        {"windows-1250", 1250},    {"windows-1251", 1251},
               {"windows-1252", 1252}, {"windows-1253", 1253},    {"windows-1254", 1254},
               {"windows-1255", 1255}, {"windows-1256", 1256},    {"windows-1257", 1257},
               {"windows-1258", 1258}, {"windows-874", 874},      {"IBM437", 437},
               {"IBM737", 737},        {"IBM850", 850},           {"IBM852", 852},
               {"IBM857", 857},        {"IBM860", 860},           {"IBM861", 861},
               {"IBM863", 863},        {"IBM865", 865},           {"macintosh", 10000},
               {"x-mac-greek", 10006}, {"x-mac-cyrillic", 10007}, {"x-mac-centraleurroman", 10029}};
  // Both sides are compared in lower case, so " koi8-r " finds "KOI8-R"; an alias needs its own
  // row, as "SJIS" has.
  const QByteArray name = encoding.toByteArray().trimmed().toLower();
  // The first matching name decides: if Windows lacks its code page the answer is 0, the same as
  // for an unknown name.
  for (const auto &[known_name, codePage] : known)
    if (name == QByteArray(known_name).toLower())
      return IsValidCodePage(codePage) ? codePage : 0;
  return 0;
}
#endif

} // namespace

bool SystemCodePage::supports(QByteArrayView encoding) {
#ifdef Q_OS_WIN
  return codePageOf(encoding) != 0;
#else
  Q_UNUSED(encoding);
  return false;
#endif
}

std::optional<QString> SystemCodePage::decode(QByteArrayView encoding, QByteArrayView bytes) {
#ifdef Q_OS_WIN
  const UINT codePage = codePageOf(encoding);
  if (codePage == 0)
    return std::nullopt;
  // The Windows call fails on a length of 0, so without this empty input would look like invalid
  // bytes.
  if (bytes.isEmpty())
    return QString();
  // This first call only measures: the Shift_JIS bytes 82 A0 give size 1. The flag makes malformed
  // bytes fail instead of being dropped or replaced. With an explicit length no terminating NUL is
  // counted.
  const int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                       int(bytes.size()), nullptr, 0);
  if (size <= 0)
    return std::nullopt;
  std::vector<wchar_t> wide(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                          wide.data(), size) != size)
    return std::nullopt;
  return QString::fromWCharArray(wide.data(), size);
#else
  Q_UNUSED(encoding);
  Q_UNUSED(bytes);
  return std::nullopt;
#endif
}

std::optional<QByteArray> SystemCodePage::encode(QByteArrayView encoding, const QString &text) {
#ifdef Q_OS_WIN
  const UINT codePage = codePageOf(encoding);
  if (codePage == 0)
    return std::nullopt;
  if (text.isEmpty())
    return QByteArray();
  const std::wstring wide = text.toStdWString();
  BOOL substituted = FALSE;
  // Without the flag Windows may write a similar character for one the code page lacks.
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       int(wide.size()), nullptr, 0, nullptr, &substituted);
  if (size <= 0 || substituted)
    return std::nullopt;
  QByteArray bytes(size, Qt::Uninitialized);
  if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                          bytes.data(), size, nullptr, &substituted) != size ||
      substituted)
    return std::nullopt;
  // Only bytes that read back as the same text count.
  if (decode(encoding, bytes) != text)
    return std::nullopt;
  return bytes;
#else
  Q_UNUSED(encoding);
  Q_UNUSED(text);
  return std::nullopt;
#endif
}
