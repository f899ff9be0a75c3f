// An installation of the build: what `cmake --install` puts where, the desktop entry and the
// AppStream metainfo as their validators see them, and both installed programs run from there.
#include "TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run {
  int code = -1; // -1: it did not start or did not end normally
  QByteArray out;
  QByteArray err;
};

Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, args);
  Run result;
  if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.code = process.exitCode();
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

QString buildDir() {
  return QDir::cleanPath(QStringLiteral(VELDR_BIN_DIR "/.."));
}

QString sourceFile(const QString &relative) {
  return QDir(QStringLiteral(VELDR_SOURCE_DIR)).filePath(relative);
}

// The cmake that configured this build, as its cache names it.
QString cmakeCommand() {
  static const QRegularExpression entry(u"^CMAKE_COMMAND:INTERNAL=(.*)$"_s,
                                        QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match =
      entry.match(QString::fromUtf8(TestRegistry::readAll(buildDir() + u"/CMakeCache.txt"_s)));
  return match.hasMatch() ? match.captured(1).trimmed()
                          : QStandardPaths::findExecutable(u"cmake"_s);
}

// The shipped translation files of the source tree.
QStringList shippedTranslationNames() {
  return QDir(sourceFile(u"resources/LANGUAGE"_s)).entryList({u"*.xml"_s}, QDir::Files, QDir::Name);
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString &folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// Width and height from a PNG file's header.
QSize pngSize(const QString &path) {
  const QByteArray bytes = TestRegistry::readAll(path);
  if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1A\n") || bytes.mid(12, 4) != "IHDR")
    return {};
  const auto number = [&](int at) {
    int value = 0;
    for (int i = 0; i < 4; ++i)
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {number(16), number(20)};
}

// A desktop entry's value of `key` in its main group.
QString desktopValue(const QByteArray &entry, const QString &key) {
  const QRegularExpression line(u"^"_s + QRegularExpression::escape(key) + u"=(.*)$"_s,
                                QRegularExpression::MultilineOption);
  return line.match(QString::fromUtf8(entry)).captured(1);
}

// The validators print notes as "E: ...", "W: ...", "I: ...": errors and warnings are faults.
bool hasFault(const QByteArray &report) {
  for (const QByteArray &line : report.split('\n'))
    if (line.startsWith("E:") || line.startsWith("W:"))
      return true;
  return false;
}

} // namespace

class InstallTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(m_prefix.isValid(), "no temporary folder");
    const QString cmake = cmakeCommand();
    QVERIFY2(!cmake.isEmpty(), "cmake not found");
    const Run install = run(cmake, {u"--install"_s, buildDir(), u"--prefix"_s, m_prefix.path()});
    QVERIFY2(install.code == 0, (install.out + install.err).constData());
  }

  void filesInPlace_data() {
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"bin/veldr-ini", "bin/veldr-ini-cli", "share/applications/veldr-ini.desktop",
          "share/mime/packages/veldr-ini.xml", "share/icons/hicolor/scalable/apps/veldr-ini.svg",
          "share/man/man1/veldr-ini-cli.1"})
      QTest::newRow(path) << QString::fromLatin1(path);
    for (const QString &name : shippedTranslationNames())
      QTest::newRow(qPrintable(name)) << u"share/veldr-ini/LANGUAGE/"_s + name;
  }
  void filesInPlace() {
    QFETCH(QString, path);
    const QFileInfo file(m_prefix.filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    if (path.startsWith(u"bin/"_s))
      QVERIFY(file.isExecutable());
  }

  // The shipped translations reach both places the program looks for them: beside the
  // executable of a build and in share/veldr-ini/LANGUAGE of an installation.
  void shippedTranslations() {
    const QStringList names = shippedTranslationNames();
    if (names.isEmpty())
      QSKIP("resources/LANGUAGE holds no translation file");
    for (const QString &name : names) {
      const QByteArray bytes = TestRegistry::readAll(sourceFile(u"resources/LANGUAGE/"_s + name));
      QCOMPARE(TestRegistry::readAll(QStringLiteral(VELDR_BIN_DIR "/LANGUAGE/") + name), bytes);
      QCOMPARE(TestRegistry::readAll(m_prefix.filePath(u"share/veldr-ini/LANGUAGE/"_s + name)),
               bytes);
    }
  }

  void iconSizes_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
      QTest::addRow("%dx%d", size, size) << size;
  }
  void iconSizes() {
    QFETCH(int, size);
    const QString path =
        m_prefix.filePath(u"share/icons/hicolor/%1x%1/apps/veldr-ini.png"_s.arg(size));
    QCOMPARE(pngSize(path), QSize(size, size));
  }

  // What the desktop entry and the metainfo name is what was installed.
  void entriesNameInstalledFiles() {
    const QByteArray entry =
        TestRegistry::readAll(m_prefix.filePath(u"share/applications/veldr-ini.desktop"_s));
    const QString exec = desktopValue(entry, u"Exec"_s);
    QVERIFY2(exec.endsWith(u" %f"_s), qPrintable(exec)); // "Open with" hands over the file
    QVERIFY(QFileInfo(m_prefix.filePath(u"bin/"_s + exec.section(u' ', 0, 0))).isExecutable());
    QVERIFY(QFileInfo::exists(m_prefix.filePath(u"share/icons/hicolor/scalable/apps/"_s +
                                                desktopValue(entry, u"Icon"_s) + u".svg"_s)));
    QVERIFY(desktopValue(entry, u"MimeType"_s)
                .split(u';')
                .contains(u"application/x-wine-extension-ini"_s));

    const QString metainfo = installedMetainfo();
    QVERIFY(!metainfo.isEmpty());
    const QString xml = QString::fromUtf8(TestRegistry::readAll(metainfo));
    QVERIFY(xml.contains(u"<id>"_s + QFileInfo(metainfo).fileName().section(u".metainfo"_s, 0, 0) +
                         u"</id>"_s));
    QVERIFY(xml.contains(u"<launchable type=\"desktop-id\">veldr-ini.desktop</launchable>"_s));
    QVERIFY(xml.contains(u"<release version=\"" VELDR_VERSION "\""_s));
    for (const char *binary : {"veldr-ini", "veldr-ini-cli"}) {
      QVERIFY(xml.contains(u"<binary>%1</binary>"_s.arg(QLatin1String(binary))));
      QVERIFY(QFileInfo::exists(m_prefix.filePath(u"bin/"_s + QLatin1String(binary))));
    }
  }

  void desktopEntryValidates() {
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
      QSKIP("desktop-file-validate is not installed (Debian desktop-file-utils, see "
            "scripts/deps.sh): the desktop entry is not validated");
    const Run result =
        run(validator, {m_prefix.filePath(u"share/applications/veldr-ini.desktop"_s)});
    QVERIFY2(result.code == 0 && (result.out + result.err).isEmpty(),
             (result.out + result.err).constData());
  }

  // The installed MIME package defines the type the desktop entry names, for *.ini files, as a
  // kind of plain text: the MIME database built from it gives that type to an INI file.
  void mimePackageDefinesTheIniType() {
    const QString updater = QStandardPaths::findExecutable(u"update-mime-database"_s);
    if (updater.isEmpty())
      QSKIP("update-mime-database is not installed (Debian shared-mime-info): the MIME package "
            "is not checked");
    const QByteArray entry =
        TestRegistry::readAll(m_prefix.filePath(u"share/applications/veldr-ini.desktop"_s));
    const QString type = u"application/x-wine-extension-ini"_s;
    QVERIFY(desktopValue(entry, u"MimeType"_s).split(u';').contains(type));

    QTemporaryDir data;
    QVERIFY(QDir().mkpath(data.filePath(u"mime/packages"_s)));
    QVERIFY(QFile::copy(m_prefix.filePath(u"share/mime/packages/veldr-ini.xml"_s),
                        data.filePath(u"mime/packages/veldr-ini.xml"_s)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_DATA_DIRS"_s, data.path() + u":/usr/share"_s);
    env.insert(u"XDG_DATA_HOME"_s, data.filePath(u"none"_s));
    const Run update = run(updater, {data.filePath(u"mime"_s)}, env);
    QVERIFY2(update.code == 0 && update.err.isEmpty(), update.err.constData());
    QVERIFY(TestRegistry::readAll(data.filePath(u"mime/globs2"_s))
                .contains((type + u":*.ini\n"_s).toUtf8()));
    QVERIFY(TestRegistry::readAll(data.filePath(u"mime/subclasses"_s))
                .contains((type + u" text/plain\n"_s).toUtf8()));

    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (gio.isEmpty())
      return;
    TestRegistry::writeAll(data.filePath(u"Oblivion.ini"_s), "[General]\r\n");
    const Run info = run(
        gio, {u"info"_s, u"-a"_s, u"standard::content-type"_s, data.filePath(u"Oblivion.ini"_s)},
        env);
    QVERIFY2(info.out.contains("standard::content-type: " + type.toUtf8()), info.out.constData());
  }

  // The metainfo as installed, and as written with and without a screenshot address (the
  // screenshots element is left out when there is none).
  void metainfoValidates_data() {
    QTest::addColumn<QString>("screenshotUrl"); // "-": the installed file as it is
    QTest::newRow("installed") << u"-"_s;
    QTest::newRow("no screenshot") << QString();
    QTest::newRow("screenshot") << u"https://example.org/shots/main.png?size=1&lang=pl"_s;
  }
  void metainfoValidates() {
    QFETCH(QString, screenshotUrl);
    const QString validator = QStandardPaths::findExecutable(u"appstreamcli"_s);
    if (validator.isEmpty())
      QSKIP("appstreamcli is not installed (Debian appstream, see scripts/deps.sh): the "
            "metainfo is not validated");

    QString metainfo = installedMetainfo();
    QVERIFY(!metainfo.isEmpty());
    if (screenshotUrl != u"-"_s) {
      const QString appId = QFileInfo(metainfo).fileName().section(u".metainfo"_s, 0, 0);
      metainfo = m_prefix.filePath(u"variant/"_s + appId + u".metainfo.xml"_s);
      const Run written =
          run(cmakeCommand(),
              {u"-DTEMPLATE="_s + sourceFile(u"resources/desktop/veldr-ini.metainfo.xml.in"_s),
               u"-DOUTPUT="_s + metainfo, u"-DVELDR_APP_ID="_s + appId,
               u"-DVELDR_VERSION=" VELDR_VERSION ""_s, u"-DVELDR_RELEASE_DATE=2024-05-01"_s,
               u"-DVELDR_PROJECT_LICENSE=LicenseRef-proprietary"_s,
               u"-DVELDR_SCREENSHOT_URL="_s + screenshotUrl, u"-P"_s,
               sourceFile(u"resources/desktop/Metainfo.cmake"_s)});
      QVERIFY2(written.code == 0, written.err.constData());
      const QByteArray xml = TestRegistry::readAll(metainfo);
      QCOMPARE(xml.contains("<screenshots>"), !screenshotUrl.isEmpty());
      if (!screenshotUrl.isEmpty())
        QVERIFY(xml.contains("<image>" + screenshotUrl.replace(u"&"_s, u"&amp;"_s).toUtf8() +
                             "</image>"));
    }
    // The installed tree is validated as a whole: the metainfo with the desktop entry it
    // launches and the icon.
    QStringList args{u"validate"_s, u"--no-net"_s, u"--pedantic"_s, metainfo};
    if (screenshotUrl == u"-"_s)
      args = QStringList{u"validate-tree"_s, u"--no-net"_s, u"--pedantic"_s, m_prefix.path()};
    const Run result = run(validator, args);
    QVERIFY2(result.code == 0 && !hasFault(result.out + result.err),
             (result.out + result.err).constData());
  }

  void installedCliRuns() {
    const QString cli = m_prefix.filePath(u"bin/veldr-ini-cli"_s);
    const Run version = run(cli, {u"--version"_s});
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QByteArray("veldr-ini-cli " VELDR_VERSION "\n"));

    // An empty home and no Wine prefix: no game to find.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.remove(u"WINEPREFIX"_s);
    env.remove(u"XDG_DATA_HOME"_s);
    const Run findGame = run(cli, {u"find-game"_s}, env);
    QCOMPARE(findGame.code, 3);
    QVERIFY(findGame.out.contains("install\t\n"));
  }

  // The version is told without a display, and nothing is left behind: no settings file beside
  // the program, no lock file, nothing in the home folder.
  void installedEditorVersionWithoutDisplay() {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s,
                                u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s})
      env.remove(name);
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    const QStringList binBefore = filesBelow(m_prefix.filePath(u"bin"_s));

    const Run version = run(m_prefix.filePath(u"bin/veldr-ini"_s), {u"--version"_s}, env);
    QVERIFY2(version.code == 0, version.err.constData());
    QCOMPARE(version.out, QByteArray("veldr-ini " VELDR_VERSION "\n"));
    QCOMPARE(filesBelow(m_prefix.filePath(u"bin"_s)), binBefore);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
  }

private:
  QString installedMetainfo() const {
    const QStringList found =
        QDir(m_prefix.filePath(u"share/metainfo"_s)).entryList({u"*.metainfo.xml"_s}, QDir::Files);
    return found.size() == 1 ? m_prefix.filePath(u"share/metainfo/"_s + found[0]) : QString();
  }

  QTemporaryDir m_prefix;
};

// The layout of an installation (bin/, share/) is the Linux one; Windows gets the zip.
VELDR_UNIX_TEST(InstallTest)
#include "InstallTest.moc"
