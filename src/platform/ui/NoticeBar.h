#pragma once

class QFrame;
class QLabel;
class QPushButton;
class QString;
class QWidget;

// A bar that tells the user of something that happened to the edited file (changed on disk, a
// byte-order mark): a pale yellow strip with a wrapped plain-text label and its buttons at the
// right. It starts hidden; the caller puts it in place.
namespace NoticeBar {

QFrame *make(QWidget *parent, const char *name, QLabel **label, const char *labelName);
// A named button with its hint, after the label and the buttons added before it.
QPushButton *addButton(QFrame *bar, const char *name, const QString &caption, const QString &hint);

} // namespace NoticeBar
