#pragma once

#include <QDialog>

class QPushButton;

// The question at exit while the document has unsaved changes. Each button ends the dialog with
// its own outcome; the close box ends it with QDialog::Rejected.
class TZAnulujClose : public QDialog {
  Q_OBJECT
public:
  enum Outcome { SaveAndClose = 2, CloseWithoutSaving = 3, KeepRunning = 4 };

  explicit TZAnulujClose(QWidget *parent = nullptr);

  QPushButton *BBtnZapisz;
  QPushButton *BBtnZakoncz;
  QPushButton *BBtnAnuluj;

protected:
  // Escape keeps the program running: a key pressed in haste must not drop the edits.
  void keyPressEvent(QKeyEvent *event) override;
};
