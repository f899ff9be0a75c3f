// The current game's default INI file: found when the game is made current or edited, its
// values read once and again only after the file changed, and the commands that use it enabled
// while it exists.

#include "app/ui/TFOblivionMain.h"

#include "compare/IniCompare.h"
#include "games/GameDefaults.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/HintMarkup.h"
#include "platform/ui/Hints.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

void TFOblivionMain::findDefaultIni() {
  DefaultIniPath =
      m_currentGame < 0
          ? QString()
          : GameDefaults::DefaultIniPath(gameAt(m_currentGame), defaultGameLocation().installDir);
  m_defaultIni = DefaultIniValues();
  updateDefaultIniCommands();
}

const IniDefaults *TFOblivionMain::defaultValues() {
  if (DefaultIniPath.isEmpty())
    return nullptr;
  // The file's size and time tell a change; the selection step asks for every line it shows, so
  // nothing more than that is looked at.
  const FileStamp now = FileStamp::taken(DefaultIniPath);
  if (!m_defaultIni.read || !(now == m_defaultIni.stamp)) {
    QByteArray bytes;
    QString unreadable;
    try {
      bytes = IniCompare::readFile(DefaultIniPath);
    } catch (const VeldrError &error) {
      // A file that cannot be read gives no defaults, and the commands that use it say why.
      bytes.clear();
      unreadable = error.message();
    }
    // The stamp was taken before the bytes were read: a change while they were read shows at
    // the next look.
    m_defaultIni.read = true;
    m_defaultIni.stamp = now;
    m_defaultIni.values = IniDefaults(bytes);
    m_defaultIni.unreadable = unreadable;
  }
  return m_defaultIni.values.isEmpty() ? nullptr : &m_defaultIni.values;
}

QString TFOblivionMain::defaultIniProblem() {
  if (DefaultIniPath.isEmpty())
    return ErrorText::text("The game has no default INI file: name it in the game's entry "
                           "(Game, Edit).");
  // Anything else in its place (a folder, a FIFO) is a file that cannot be read, and says why.
  if (!QFileInfo::exists(DefaultIniPath))
    return ErrorText::text("The default INI file \"%1\" does not exist.")
        .arg(QDir::toNativeSeparators(DefaultIniPath));
  // Read once, and again only once it changed: the reason is the comparison's own.
  defaultValues();
  return m_defaultIni.unreadable;
}

void TFOblivionMain::updateDefaultIniCommands() {
  const QString problem = defaultIniProblem();
  PorownajDomyslny->setEnabled(problem.isEmpty());
  // A disabled item says why in its tooltip; an enabled one shows its hint.
  PorownajDomyslny->setToolTip(Hints::plainTooltip(
      problem.isEmpty() ? HintMarkup::shortPart(Hints::of(PorownajDomyslny)) : problem));
}
