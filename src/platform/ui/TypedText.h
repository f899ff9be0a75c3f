#pragma once

#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

// What the user typed, as bytes of the code page. Text that the code page cannot hold (or that
// holds a control character its place cannot take) is refused: the warning naming the character
// is shown, and the caller gets nothing and writes nothing.
std::optional<QByteArray> TypedBytes(QWidget *parent, const QString &text,
                                     AnsiCodec::Purpose purpose = AnsiCodec::Purpose::Line);
