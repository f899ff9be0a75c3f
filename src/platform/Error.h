#pragma once

#include <QString>

#include <stdexcept>

// The one exception type of the core: a failure the user must be told about (a file that cannot
// be read or written, a damaged table). Its text is shown as it stands in the standard error box.
// Expected outcomes (a missing file, no hit) are plain return values, never this.
class VeldrError : public std::runtime_error {
public:
  explicit VeldrError(const QString &message)
      : std::runtime_error(message.toStdString()), m_message(message) {}

  const QString &message() const noexcept { return m_message; }

private:
  QString m_message;
};
