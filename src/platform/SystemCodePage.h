#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The system's own converters for the legacy encodings that Qt converts only through ICU
// (ISO-8859-2, Shift_JIS, KOI8-R, …): Windows' code pages. Elsewhere Qt has ICU and this knows
// no encoding.
namespace SystemCodePage {

// Whether the system converts the encoding named (as a file declares it, in any letter case).
bool supports(QByteArrayView encoding);

// The text the bytes hold; none when they are not valid in the encoding.
std::optional<QString> decode(QByteArrayView encoding, QByteArrayView bytes);

// The text in the encoding; none when a character does not fit (no substitute is ever written:
// the bytes read back as the same text).
std::optional<QByteArray> encode(QByteArrayView encoding, const QString &text);

} // namespace SystemCodePage
