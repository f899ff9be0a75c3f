#include "TestRegistry.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The real file dialogs, driven as a user types a name into them.
class FileDialogTest : public QObject {
  Q_OBJECT

  // Runs the Qt file dialog, types `typed` into its name field and accepts it.
  static QString typeInto(bool save, const QString &folder, const QString &typed) {
    Dialogs *scripted = &Dialogs::instance();
    Dialogs::install(nullptr);
    QTimer::singleShot(0, [typed] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!dialog)
        return;
      if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(typed);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    FileDialogOptions options;
    options.title = QStringLiteral("test");
    options.filter = QStringLiteral("*.ini| *.INI");
    options.defaultExtension = QStringLiteral("ini");
    options.startDir = folder;
    const QString chosen = save ? Dialogs::instance().saveFileName(nullptr, options)
                                : Dialogs::instance().openFileName(nullptr, options);
    Dialogs::install(scripted);
    return chosen;
  }

private Q_SLOTS:
  // The save dialog adds no extension: the program's own rule decides it.
  void saveAddsNoExtension() {
    QTemporaryDir dir;
    QCOMPARE(typeInto(true, dir.path(), QStringLiteral("plik")),
             dir.filePath(QStringLiteral("plik")));
  }

  // The open dialog opens an existing file without extension by its name, and otherwise the
  // file with the default extension.
  void openTakesTheTypedFile() {
    QTemporaryDir dir;
    TestRegistry::writeAll(dir.filePath(QStringLiteral("Oblivion")), "x");
    TestRegistry::writeAll(dir.filePath(QStringLiteral("Oblivion.ini")), "x");
    TestRegistry::writeAll(dir.filePath(QStringLiteral("game.INI")), "x");
    QCOMPARE(typeInto(false, dir.path(), QStringLiteral("Oblivion")),
             dir.filePath(QStringLiteral("Oblivion")));
    QCOMPARE(typeInto(false, dir.path(), QStringLiteral("game")),
             dir.filePath(QStringLiteral("game.INI")));
  }
};

VELDR_TEST(FileDialogTest)
#include "FileDialogTest.moc"
