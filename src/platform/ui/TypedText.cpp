/*
 * Encodes typed text to code page bytes, or shows the encoder's refusal as a warning and returns
 * nothing.
 */
#include "TypedText.h"

#include "Dialogs.h"

std::optional<QByteArray> TypedBytes(QWidget *parent, const QString &text,
                                     AnsiCodec::Purpose purpose) {
  AnsiCodec::Encoded encoded = AnsiCodec::encode(text, purpose);
  if (!encoded.ok()) {
    Dialogs::instance().warning(parent, encoded.refusal);
    return std::nullopt;
  }
  return std::move(encoded.bytes);
}
