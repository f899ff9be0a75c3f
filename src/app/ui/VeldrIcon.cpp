/*
 * Fills one QIcon from embedded PNGs: size 16 names ":/icons/16x16/veldr-ini.png".
 */
#include "VeldrIcon.h"

#include <QString>

QIcon VeldrIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1x%1/veldr-ini.png").arg(size));
  return icon;
}
