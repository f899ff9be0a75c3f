#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the game list: a game's "ikonka" file shown in the Game menu and in the game
// dialog. Any format QImageReader reads is taken (the game list names BMP files, but an icon
// picked by hand may be anything). A missing, unreadable, oversized or non-picture file, or a
// name that is not a regular file (a folder, a FIFO, a device), gives a null result and never an
// error box: a bad icon must not stop the menu from being built. The file is looked up in any
// letter case, as icon names written on Windows expect.

// The picture scaled down to menu size when it is larger; a null icon when there is none.
QIcon LoadGameIcon(const QString &path);
// The picture as the file holds it; a null pixmap when there is none.
QPixmap LoadGamePicture(const QString &path);
