#pragma once

#include <QString>

// What the build tells about the program: its version and the makers' addresses. An address the
// build does not give is empty, and whatever would show or open it is left out.
namespace ProgramInfo {

inline QString version() {
#ifdef VELDR_VERSION
  return QStringLiteral(VELDR_VERSION);
#else
  return QString();
#endif
}

inline QString homepage() {
#ifdef VELDR_HOMEPAGE
  return QStringLiteral(VELDR_HOMEPAGE);
#else
  return QString();
#endif
}

inline QString contact() {
#ifdef VELDR_CONTACT
  return QStringLiteral(VELDR_CONTACT);
#else
  return QString();
#endif
}

} // namespace ProgramInfo
