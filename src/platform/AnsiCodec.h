#pragma once

#include <QByteArray>
#include <QString>

// The program's code page, windows-1250. File contents stay bytes; this codec is used only to
// show a text and to turn what the user typed back into bytes.
namespace AnsiCodec {
QString toUnicode(const QByteArray &bytes);
// Characters that windows-1250 cannot hold become "?".
QByteArray fromUnicode(const QString &text);
} // namespace AnsiCodec
