// Interface languages: the language menus built from the settings' list, switching the interface
// to a translation file, and adding, editing and deleting the list's entries through the
// translation editor.

#include "app/ui/TFOblivionMain.h"

#include "app/ui/TAboutBox.h"
#include "app/ui/TZAnulujClose.h"
#include "games/ui/TFNowaGra.h"
#include "ini/ui/TFKopieZapasowe.h"
#include "languages/LanguageList.h"
#include "languages/Translation.h"
#include "languages/ui/QtTranslation.h"
#include "languages/ui/TFVerLanguage.h"
#include "languages/ui/TranslationApplier.h"
#include "platform/ErrorText.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorGuard.h"
#include "tweaks/ui/TFPoprawki.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

// Error texts start again from the built-in Polish ones: a file names only those it replaces.
void useErrorTexts(const TranslationFile &translation) {
  ErrorText::use(ErrorText::Language::Polish);
  for (const TranslationErrorText &text : translation.errorTexts)
    ErrorText::replace(text.id, text.text);
}

// The first letter of a language's name is its item's Alt letter; an "&" of the name shows as
// it stands.
QAction *languageItem(QMenu *menu, const QString &name, const QString &caption) {
  QAction *item = menu->addAction(u'&' + QString(caption).replace(u'&', QStringLiteral("&&")));
  item->setObjectName(name);
  return item;
}

} // namespace

void TFOblivionMain::connectLanguageCommands() {
  connect(lngENU, &QAction::triggered, this, &TFOblivionMain::lngENUClick);
  connect(lngPLK, &QAction::triggered, this, &TFOblivionMain::lngPLKClick);
  connect(VerAdd, &QAction::triggered, this, &TFOblivionMain::VerAddClick);
}

QStringList TFOblivionMain::languageFolders() const {
  return LanguageList::searchFolders(Settings.Paths.LanguageDir,
                                     QCoreApplication::applicationDirPath());
}

void TFOblivionMain::BuildLanguageMenus() {
  if (Settings.LanguageCodes.isEmpty())
    return;
  // The two built-in items give way to the list's; they stay hidden, so nothing that names them
  // ever meets a deleted item.
  for (QMenu *menu : {PopupMenuLng, VerEdit, VerDel})
    for (QAction *item : menu->actions())
      if (item != lngENU && item != lngPLK) {
        menu->removeAction(item);
        item->deleteLater();
      }
  lngENU->setVisible(false);
  lngPLK->setVisible(false);
  for (int i = 0; i < Settings.LanguageCodes.size(); ++i) {
    const QString &name = Settings.LanguageNames[i];
    connect(languageItem(PopupMenuLng, QStringLiteral("PUL%1").arg(i), name), &QAction::triggered,
            this, [this, i] { OnClikMenuLang(i); });
    connect(languageItem(VerEdit, QStringLiteral("MLE%1").arg(i), name), &QAction::triggered, this,
            [this, i] { OnClikMenuLangEdit(i); });
    connect(languageItem(VerDel, QStringLiteral("MLD%1").arg(i), name), &QAction::triggered, this,
            [this, i] { OnClikMenuLangDel(i); });
  }
  // Translations that ship with the program but are not on the list yet: choosing one adds it.
  for (const LanguageList::Shipped &shipped :
       LanguageList::shippedTranslations(languageFolders())) {
    if (Settings.LanguageCodes.contains(shipped.code))
      continue;
    QAction *item = languageItem(PopupMenuLng, QStringLiteral("SHP") + shipped.code, shipped.name);
    connect(item, &QAction::triggered, this,
            [this, shipped] { addShippedLanguage(shipped.code, shipped.name, shipped.file); });
  }
}

void TFOblivionMain::addShippedLanguage(const QString &code, const QString &name,
                                        const QString &file) {
  Guarded(this, [&] {
    const QString key = LanguageList::nextKey(Settings.LanguageKeys);
    LanguageList::writeEntry(Settings.Paths.SettingsFileName, key, code, name, file);
    Settings.LanguageKeys << key;
    Settings.LanguageCodes << code;
    Settings.LanguageNames << name;
    Settings.LanguageFiles << file;
    BuildLanguageMenus();
    ApplyLanguage(quint8(Settings.LanguageCodes.size() - 1), false);
  });
}

void TFOblivionMain::UseSavedLanguageTexts() {
  const QString path =
      LanguageList::findFile(Settings.LanguageFiles.value(Settings.LangActive), languageFolders());
  if (path.isEmpty())
    return;
  TranslationFile translation;
  try {
    translation = Translation::readFile(path);
  } catch (const VeldrError &) {
    return;
  }
  if (translation.messagesText) {
    Messages.MessagesText = *translation.messagesText;
    Messages.RebuildMessages();
  }
  useErrorTexts(translation);
  QtTranslation::use(
      LanguageList::qtLanguageFor(Settings.LanguageCodes.value(Settings.LangActive)));
}

void TFOblivionMain::ApplyLanguage(quint8 index, bool force) {
  if (index == Settings.LangActive && !force)
    return;
  Settings.LangActive = index;
  Settings.ActiveLanguageFile = Settings.LanguageFiles.value(index);
  const QString path = LanguageList::findFile(Settings.ActiveLanguageFile, languageFolders());
  const QList<QWidget *> windows{this,
                                 AboutBox,
                                 ZAnulujClose,
                                 FNowaGra,
                                 FVerLanguage,
                                 FVerLanguage->FindDialog,
                                 FVerLanguage->ReplaceDialog,
                                 FKopieZapasowe,
                                 FPoprawki};
  QList<QWidget *> present;
  for (QWidget *window : windows)
    if (window)
      present << window;
  if (path.isEmpty()) {
    // Nothing to apply at the first showing. A switch to a language without its file (Polish,
    // which has none) brings back the program's own texts rather than leaving the last
    // language's on the windows.
    if (force)
      return;
    TranslationApplier::RestoreBuiltIn(present);
    Messages.FillMessages();
    Messages.BuildMessagesText();
    ErrorText::use(ErrorText::Language::Polish);
    m_captionPrefix = m_builtInCaptionPrefix;
    setWindowTitle(m_captionPrefix);
    showFileInCaption(CurrentIniPath);
  } else {
    // A file that cannot be read or holds faults applies what it can; the switch goes on.
    TranslationFile translation;
    try {
      translation = Translation::readFile(path);
    } catch (const VeldrError &) {
    }
    const QString title = windowTitle();
    if (const std::optional<QString> messages =
            TranslationApplier::ApplyTranslation(translation, present))
      Messages.MessagesText = *messages;
    useErrorTexts(translation);
    // A translated caption is the prefix of every file's caption from now on.
    if (windowTitle() != title) {
      m_captionPrefix = windowTitle();
      showFileInCaption(CurrentIniPath);
    }
  }
  Guarded(this, [&] { SaveActiveLanguage(Settings.LangActive); });
  const QString code = Settings.LanguageCodes.value(Settings.LangActive);
  ABLng->setText(code);
  Messages.RebuildMessages();
  // Qt's own texts (standard buttons, file dialogs) follow: the previous language's go.
  QtTranslation::use(LanguageList::qtLanguageFor(code));
  showDescriptionHints();
  // The place of the tree says in the new language where the game was looked for.
  updateNoGamePanel();
  // The undo buttons' hints name their steps after the translated hints.
  showUndoState();
  // The bars' and the difference list's notes are error texts of the new language.
  showByteOrderMarkBar();
  showComparedFiles();
  if (!PanelZmianaPliku->isHidden())
    showChangedFileBarText();
  if (ListBoxDiff->count() > 0)
    showDifferences(ListBoxDiff->currentRow());
  // The status bar's "default" beside the selected key.
  Guarded(this, [this] { showSelectedKeyText(); });
}

void TFOblivionMain::useActiveLanguageErrorTexts() {
  const QString path = LanguageList::findFile(Settings.ActiveLanguageFile, languageFolders());
  if (path.isEmpty())
    return;
  try {
    useErrorTexts(Translation::readFile(path));
  } catch (const VeldrError &) {
    // A file that cannot be read leaves the texts as they are, as a switch does.
  }
}

void TFOblivionMain::SaveActiveLanguage(int index) {
  LanguageList::saveActiveLanguage(Settings.Paths.SettingsFileName, index);
}

void TFOblivionMain::OnClikMenuLang(int position) {
  Guarded(this, [&] { ApplyLanguage(quint8(position), false); });
}

void TFOblivionMain::OnClikMenuLangEdit(int position) {
  Guarded(this, [&] { ManageLanguageEntry(1, position); });
}

void TFOblivionMain::OnClikMenuLangDel(int position) {
  Guarded(this, [&] { ManageLanguageEntry(2, position); });
}

// The two built-in items stand only while the list is empty, and then have no language to
// switch to.
void TFOblivionMain::lngENUClick() {
  if (!Settings.LanguageCodes.isEmpty())
    OnClikMenuLang(0);
}

void TFOblivionMain::lngPLKClick() {
  if (!Settings.LanguageCodes.isEmpty())
    OnClikMenuLang(1);
}

void TFOblivionMain::VerAddClick() {
  Guarded(this, [&] { ManageLanguageEntry(0, 0); });
}

void TFOblivionMain::ManageLanguageEntry(int mode, int index) {
  TFVerLanguage &editor = *FVerLanguage;
  // Over the work area.
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  const QPoint tree = RPG21->mapTo(this, QPoint(0, 0));
  editor.setGeometry(origin.x() + tree.x(), origin.y() + tree.y() + LVELDRINI->height() + 23,
                     width(), PG2->height() + PG3->height() + LVELDRINI->height());
  editor.LanguageDir = Settings.Paths.LanguageDir;
  editor.Messages = &Messages;
  editor.LoadOnShow = false;

  if (mode == 0) {
    editor.EditMode = false;
    editor.EVerLang->clear();
    editor.LabEdit->clear();
    editor.EVerXML->clear();
    editor.clearText();
    editor.EVerLang->setEnabled(true);
    editor.LabEdit->setEnabled(true);
    if (Dialogs::instance().exec(&editor) == QDialog::Accepted &&
        Dialogs::instance().confirm(this, Messages.message(26)))
      AppendLanguageEntry();
    return;
  }
  if (index < 0 || index >= Settings.LanguageCodes.size())
    return;
  if (mode == 1) {
    editor.EditMode = true;
    editor.EVerLang->setEnabled(false);
    editor.LabEdit->setEnabled(false);
    editor.LabEdit->setText(Settings.LanguageCodes[index]);
    editor.EVerLang->setText(Settings.LanguageNames[index]);
    const QString found = LanguageList::findFile(Settings.LanguageFiles[index], languageFolders());
    editor.EVerXML->setText(
        found.isEmpty() ? QDir(Settings.Paths.LanguageDir).filePath(Settings.LanguageFiles[index])
                        : found);
    editor.LoadOnShow = true;
    if (Dialogs::instance().exec(&editor) != QDialog::Accepted ||
        !Dialogs::instance().confirm(this, Messages.message(27)))
      return;
    // The edited entry takes the chosen file under its own key; the code and name stay.
    const QString file = LanguageList::fileNameOnly(editor.EVerXML->text());
    LanguageList::writeEntry(Settings.Paths.SettingsFileName, Settings.LanguageKeys[index],
                             Settings.LanguageCodes[index], Settings.LanguageNames[index], file);
    Settings.LanguageFiles[index] = file;
    if (index == Settings.LangActive)
      ApplyLanguage(quint8(index), true);
    return;
  }
  // mode 2: the protected entries and the active one stay.
  if (LanguageList::isProtectedCode(Settings.LanguageCodes[index]) ||
      index == Settings.LangActive) {
    Dialogs::instance().warning(this, Messages.message(18));
    return;
  }
  DeleteLanguageKey(index);
  Settings.LanguageKeys.removeAt(index);
  Settings.LanguageCodes.removeAt(index);
  Settings.LanguageNames.removeAt(index);
  Settings.LanguageFiles.removeAt(index);
  // The active language stays the same language, one place up when it stood behind.
  if (index < Settings.LangActive) {
    --Settings.LangActive;
    SaveActiveLanguage(Settings.LangActive);
  }
  BuildLanguageMenus();
}

void TFOblivionMain::AppendLanguageEntry() {
  TFVerLanguage &editor = *FVerLanguage;
  const QString code = editor.LabEdit->text();
  const QString name = editor.EVerLang->text();
  const QString problem = LanguageList::entryProblem(code, name);
  if (!problem.isEmpty()) {
    Dialogs::instance().warning(this, problem);
    return;
  }
  const QString key = LanguageList::nextKey(Settings.LanguageKeys);
  const QString file = LanguageList::fileNameOnly(editor.EVerXML->text());
  LanguageList::writeEntry(Settings.Paths.SettingsFileName, key, code, name, file);
  Settings.LanguageKeys << key;
  Settings.LanguageCodes << code;
  Settings.LanguageNames << name;
  Settings.LanguageFiles << file;
  BuildLanguageMenus();
}

void TFOblivionMain::DeleteLanguageKey(int index) {
  if (index >= 0 && index < Settings.LanguageKeys.size())
    LanguageList::deleteKey(Settings.Paths.SettingsFileName, Settings.LanguageKeys[index]);
}

void TFOblivionMain::showFileInCaption(const QString &path) {
  // "[*]" shows the mark of unsaved edits. Without a file the caption says so rather than
  // ending after its colon.
  const QString file =
      path.isEmpty() ? ErrorText::text("(no file open)") : QFileInfo(path).fileName();
  setWindowTitle(m_captionPrefix + file + QStringLiteral("[*]"));
}
