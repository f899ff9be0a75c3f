// The commands that touch no document: the About box, the makers' web banner, and the tree's
// font and background colour for this run.

#include "TFOblivionMain.h"

#include "TAboutBox.h"
#include "app/ProgramInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeView>
#include <QUrl>

void TFOblivionMain::connectAppearanceCommands() {
  connect(InfoProgram, &QAction::triggered, this, &TFOblivionMain::OProgramieExecute);
  connect(Czcionka1, &QAction::triggered, this, &TFOblivionMain::Czcionka1Click);
  connect(TloTree1, &QAction::triggered, this, &TFOblivionMain::TloTree1Click);
  // The banner leads to the makers' page only when the build names one.
  const QString page = ProgramInfo::homepage();
  ImageCC->setToolTip(page);
  ImageCC->setCursor(page.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TFOblivionMain::OProgramieExecute() {
  Guarded(this, [this] { Dialogs::instance().exec(AboutBox); });
}

void TFOblivionMain::ImageCCClick() {
  const QString page = ProgramInfo::homepage();
  if (!page.isEmpty())
    Shell::instance().openUrl(QUrl(page));
}

void TFOblivionMain::Czcionka1Click() {
  Guarded(this, [this] {
    const QColor current = TreeViewINI->palette().color(QPalette::Text);
    const auto choice = Dialogs::instance().fontWithColor(this, TreeViewINI->font(), current);
    if (!choice)
      return;
    // Only the font changes: the tree keeps its lines, edits and all.
    TreeViewINI->setFont(choice->font);
    QPalette palette = TreeViewINI->palette();
    palette.setColor(QPalette::Text, choice->color);
    TreeViewINI->setPalette(palette);
  });
}

void TFOblivionMain::TloTree1Click() {
  Guarded(this, [this] {
    const auto colour =
        Dialogs::instance().color(this, TreeViewINI->palette().color(QPalette::Base));
    if (!colour)
      return;
    QPalette palette = TreeViewINI->palette();
    palette.setColor(QPalette::Base, *colour);
    TreeViewINI->setPalette(palette);
  });
}

void TFOblivionMain::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double click on the window's own surface, not on one of its controls.
  if (childAt(event->position().toPoint()) == nullptr ||
      childAt(event->position().toPoint()) == centralWidget())
    OProgramieExecute();
  QMainWindow::mouseDoubleClickEvent(event);
}
