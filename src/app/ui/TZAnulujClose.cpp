/*
 * Builds a fixed-size modal question from two coloured lines and a row of three buttons, and
 * reports the choice as the dialog's result code. Nothing is saved or closed here: the caller must
 * read the result and act on it. The codes 2 to 4 stay clear of QDialog's own Rejected (0) and
 * Accepted (1).
 */
#include "TZAnulujClose.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The parent owns the label. Only the pixel size of the font is replaced, so family and weight
// still come from the dialog.
QLabel *centredLine(QWidget *parent, const char *name, const QString &text, const QColor &colour,
                    int pixelSize) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignCenter);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}
} // namespace

TZAnulujClose::TZAnulujClose(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ZAnulujClose"));
  setWindowTitle(QStringLiteral("Zapomniany zapis ?"));
  setFixedSize(384, 124);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(240, 251, 255));
  setPalette(palette);
  QFont font(QStringLiteral("Times New Roman"));
  font.setBold(true);
  font.setPixelSize(13);
  setFont(font);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 10, 8, 8);
  layout->addWidget(centredLine(this, "Label1",
                                QStringLiteral("Zmiany w pliku INI nie zostały zapisane!"),
                                QColor(0, 0, 128), 16));
  layout->addWidget(centredLine(this, "Label2",
                                QStringLiteral("Czy na pewno chcesz zakończyć pracę?"),
                                QColor(255, 0, 0), 19));
  // Takes up the spare height, keeping the text at the top and the buttons at the bottom.
  layout->addStretch();

  auto *buttons = new QHBoxLayout;
  BBtnZapisz = new QPushButton(QStringLiteral("Zapisz zmiany i zakończ"), this);
  BBtnZapisz->setObjectName(QStringLiteral("BBtnZapisz"));
  BBtnZapisz->setFixedWidth(178);
  BBtnZakoncz = new QPushButton(QStringLiteral("Zakończ"), this);
  BBtnZakoncz->setObjectName(QStringLiteral("BBtnZakoncz"));
  BBtnAnuluj = new QPushButton(QStringLiteral("Anuluj"), this);
  BBtnAnuluj->setObjectName(QStringLiteral("BBtnAnuluj"));
  for (QPushButton *button : {BBtnZapisz, BBtnZakoncz, BBtnAnuluj}) {
    // QDialog makes its push buttons auto-default, which lets Enter press one; switched off, no
    // button becomes the dialog's default.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // Choosing to save ends the dialog with result 2, for instance.
  connect(BBtnZapisz, &QPushButton::clicked, this, [this] { done(SaveAndClose); });
  connect(BBtnZakoncz, &QPushButton::clicked, this, [this] { done(CloseWithoutSaving); });
  connect(BBtnAnuluj, &QPushButton::clicked, this, [this] { done(KeepRunning); });
}

void TZAnulujClose::keyPressEvent(QKeyEvent *event) {
  // Handled before the base class, which would call reject() and give 0 instead of KeepRunning
  // (4).
  if (event->key() == Qt::Key_Escape) {
    done(KeepRunning);
    return;
  }
  QDialog::keyPressEvent(event);
}
