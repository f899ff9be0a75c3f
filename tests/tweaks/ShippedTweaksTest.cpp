// The tweaks that ship with the program: each one reads, says what it does in both languages,
// and changes keys that Oblivion_default.ini has, in their sections, away from the default, keys
// that the shipped descriptions describe in those same sections.
#include "TestRegistry.h"

#include "descriptions/StarterDescriptions.h"
#include "ini/IniKeys.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "platform/AnsiCodec.h"
#include "tweaks/IniTweaks.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

class ShippedTweaksTest : public QObject {
  Q_OBJECT

  static QString folder() { return QStringLiteral(VELDR_SOURCE_DIR "/resources/tweaks/Oblivion"); }

private Q_SLOTS:
  void everyTweakIsSound_data() {
    QTest::addColumn<QString>("name");
    const QStringList names = QDir(folder()).entryList({u"*.ini"_s}, QDir::Files, QDir::Name);
    QVERIFY(names.size() >= 5);
    for (const QString &name : names)
      QTest::newRow(qPrintable(name)) << name;
  }

  void everyTweakIsSound() {
    QFETCH(QString, name);
    const QString defaults =
        TestRegistry::sharedFixtures(u"ini/oblivion-default-template-lf.ini"_s);
    VELDR_REQUIRE_SHARED_FIXTURES(defaults);
    TestRegistry::row([&] {
      const IniTweaks::Tweak tweak = IniTweaks::read(QDir(folder()).filePath(name));
      QCOMPARE(tweak.target, u"Oblivion"_s);
      QVERIFY(!tweak.polish.isEmpty() && !tweak.english.isEmpty());
      QVERIFY(tweak.polish != tweak.english);
      QVERIFY(AnsiCodec::encode(tweak.polish).ok()); // the code page holds the Polish text

      IniTree game;
      QCOMPARE(IniLoader::load(defaults, game), IniLoader::Result::Loaded);
      const QList<StarterDescriptions::Entry> described =
          StarterDescriptions::parse(TestRegistry::readAll(
              QStringLiteral(VELDR_SOURCE_DIR "/resources/descriptions/oblivion-starter.txt")));
      const IniTweaks::Status status = IniTweaks::status(game, tweak);
      for (qsizetype i = 0; i < tweak.settings.size(); ++i) {
        const IniTweaks::Setting &setting = tweak.settings[i];
        const QByteArray where = setting.section + '/' + setting.key;
        // The game's own file has the key where the tweak puts it; whether the tweak changes it
        // or restores it, it is a real key of the game.
        QVERIFY2(status.settings[i].state == IniTweaks::State::Differs ||
                     status.settings[i].state == IniTweaks::State::Applied,
                 where.constData());
        QVERIFY2(std::any_of(described.cbegin(), described.cend(),
                             [&](const StarterDescriptions::Entry &entry) {
                               return IniKeys::sameName(entry.section, setting.section) &&
                                      IniKeys::sameName(entry.key, setting.key);
                             }),
                 where.constData());
      }
      // A tweak that changed nothing of the default file would have no purpose, unless it brings
      // the defaults back.
      QVERIFY(status.overall != IniTweaks::Overall::Applied || name.contains(u"default"_s));
    });
  }
};

VELDR_TEST(ShippedTweaksTest)
#include "ShippedTweaksTest.moc"
