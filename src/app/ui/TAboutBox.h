#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
namespace Ui {
class AboutBox;
}

// The About box: the program's name, its version from the build, its makers, and the makers'
// mail and web addresses as links when the build names them (a link without an address is not
// shown). A click on a link asks the desktop to open it; a failure is silent.
class TAboutBox : public QDialog {
  Q_OBJECT
public:
  explicit TAboutBox(QWidget *parent = nullptr);
  ~TAboutBox() override;

  QLabel *ProgramIcon;
  QLabel *ProductName;
  QLabel *Version;
  QLabel *Copyright;
  QLabel *LMail;
  QLabel *LWeb;
  QPushButton *OKButton;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::unique_ptr<Ui::AboutBox> m_ui;
};
