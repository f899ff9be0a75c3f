/*
 * Turns the generated form into a finished box with two clickable labels. The constructor
 * publishes the form's widgets through the public pointers, fills in the values that ProgramInfo
 * supplies and installs the box as event filter on both labels. From then on eventFilter maps a
 * click to an address and hands it to Shell.
 */
#include "TAboutBox.h"

#include "VeldrIcon.h"
#include "app/ProgramInfo.h"
#include "platform/ui/Shell.h"
#include "ui_TAboutBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutBox>()) {
  m_ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                 Qt::WindowTitleHint);
  setFixedSize(298, 426);
  // The pointers are valid only after setupUi has created the widgets, and the form's widgets stay
  // owned by the dialog.
  ProgramIcon = m_ui->ProgramIcon;
  ProductName = m_ui->ProductName;
  Version = m_ui->Version;
  Copyright = m_ui->Copyright;
  LMail = m_ui->LMail;
  LWeb = m_ui->LWeb;
  OKButton = m_ui->OKButton;

  QPalette panel = m_ui->Panel1->palette();
  panel.setColor(QPalette::Window, QColor(240, 251, 255));
  m_ui->Panel1->setPalette(panel);
  ProgramIcon->setPixmap(VeldrIcon().pixmap(48));
  Version->setText(QStringLiteral("Version ") + ProgramInfo::version());

  const QString mail = ProgramInfo::contact();
  LMail->setText(mail);
  LMail->setVisible(!mail.isEmpty());
  const QString web = ProgramInfo::homepage();
  LWeb->setText(web);
  LWeb->setVisible(!web.isEmpty());
  for (QLabel *link : {LMail, LWeb}) {
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    link->setPalette(palette);
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    // QLabel has no clicked signal, so the box watches the label's mouse events itself.
    link->installEventFilter(this);
  }
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defaulted here because unique_ptr needs the full Ui::AboutBox to delete it, and the header only
// declares that class.
TAboutBox::~TAboutBox() = default;

bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == LMail && !ProgramInfo::contact().isEmpty())
      Shell::instance().openUrl(QUrl(QStringLiteral("mailto:") + ProgramInfo::contact() +
                                     QStringLiteral("?Subject= VELDR_INI")));
    else if (watched == LWeb && !ProgramInfo::homepage().isEmpty())
      Shell::instance().openUrl(QUrl(ProgramInfo::homepage()));
  }
  return QDialog::eventFilter(watched, event);
}
