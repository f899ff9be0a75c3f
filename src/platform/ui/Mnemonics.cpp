#include "Mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace {

// The position of the character a single "&" marks, or -1; "&&" is a plain "&".
qsizetype markedAt(const QString &caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&')
      continue;
    if (caption[i + 1] != u'&')
      return i + 1;
    ++i;
  }
  return -1;
}

// The first free letter or digit of the caption, a word's first letter before any other: its
// position, or -1.
qsizetype freeLetter(const QString &caption, const QSet<QChar> &used) {
  for (const bool wordStartsOnly : {true, false}) {
    for (qsizetype i = 0; i < caption.size(); ++i) {
      if (caption[i] == u'&') {
        ++i; // "&&" stands for a plain "&"
        continue;
      }
      if (!caption[i].isLetterOrNumber())
        continue;
      if (wordStartsOnly && i > 0 && caption[i - 1].isLetterOrNumber())
        continue;
      if (!used.contains(caption[i].toLower()))
        return i;
    }
  }
  return -1;
}

} // namespace

void Mnemonics::complete(QWidget *menu) {
  QSet<QChar> used;
  QList<QAction *> without;
  const QList<QAction *> items = menu->actions();
  for (QAction *item : items) {
    if (item->isSeparator())
      continue;
    const QString caption = item->text();
    const qsizetype at = markedAt(caption);
    if (at >= 0 && !used.contains(caption[at].toLower())) {
      used.insert(caption[at].toLower());
      continue;
    }
    if (at >= 0) // taken by an item before: its mark goes, a free letter comes
      item->setText(caption.left(at - 1) + caption.mid(at));
    without << item;
  }
  for (QAction *item : without) {
    const QString caption = item->text();
    const qsizetype at = freeLetter(caption, used);
    if (at < 0)
      continue;
    used.insert(caption[at].toLower());
    item->setText(caption.left(at) + u'&' + caption.mid(at));
  }
}

void Mnemonics::keepComplete(QMenu *menu) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { complete(menu); });
  const QList<QAction *> items = menu->actions();
  for (QAction *item : items)
    if (QMenu *sub = item->menu())
      keepComplete(sub);
}
