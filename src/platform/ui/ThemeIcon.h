#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

// A picture of the desktop's icon theme by its freedesktop name, else the fallback (one the
// program ships, for a picture the style has none of).
inline QIcon themeIcon(const char *name, const QIcon &fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), fallback);
}

// A picture of the desktop's icon theme by its freedesktop name, else the style's own picture.
inline QIcon themeIcon(const char *name, const QStyle *style, QStyle::StandardPixmap fallback) {
  return themeIcon(name, style->standardIcon(fallback));
}
