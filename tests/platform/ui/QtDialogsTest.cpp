#include "TestRegistry.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The Qt side of the dialog seam, driven as the program shows its boxes.
class QtDialogsTest : public QObject {
  Q_OBJECT

  // Runs `ask` with the Qt dialogs in place; the first modal window it opens goes to `look`,
  // then it is closed.
  static void withQtDialogs(const std::function<void(QWidget *)> &look,
                            const std::function<void()> &ask) {
    Dialogs *scripted = &Dialogs::instance();
    Dialogs::install(nullptr);
    bool looked = false;
    QTimer::singleShot(0, [&] {
      QWidget *modal = QApplication::activeModalWidget();
      if (!modal)
        return;
      looked = true;
      look(modal);
      if (auto *box = qobject_cast<QMessageBox *>(modal))
        box->done(0);
      else if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
        dialog->reject();
    });
    ask();
    Dialogs::install(scripted);
    QVERIFY2(looked, "no modal window opened");
  }

private Q_SLOTS:
  // A box shows its text as the characters it is made of: a file name, a translation or a
  // system message holding "<img src=...>" never loads that file nor shows a link.
  void boxesShowPlainText_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("warning") << 0;
    QTest::newRow("question") << 1;
    QTest::newRow("question with Cancel") << 2;
    QTest::newRow("error") << 3;
    QTest::newRow("choice") << 4;
  }

  void boxesShowPlainText() {
    QFETCH(int, kind);
    const QString text = QStringLiteral("<img src=\"probe.png\"><a href=\"x\">link</a>");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    withQtDialogs(
        [&](QWidget *modal) {
          auto *box = qobject_cast<QMessageBox *>(modal);
          QVERIFY(box);
          format = box->textFormat();
          shown = box->text();
        },
        [&] {
          Dialogs &dialogs = Dialogs::instance();
          switch (kind) {
          case 0:
            dialogs.warning(nullptr, text);
            break;
          case 1:
            dialogs.confirm(nullptr, text);
            break;
          case 2:
            dialogs.confirmOrCancel(nullptr, text);
            break;
          case 3:
            dialogs.error(nullptr, text);
            break;
          default:
            dialogs.choose(nullptr, text, {QStringLiteral("A"), QStringLiteral("B")});
          }
        });
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, text);
  }

  // A question with buttons of its own: they come in the order given, the first is the default,
  // Escape stands for the last, and the answer is the index of the button pressed.
  void choiceButtons() {
    const QStringList captions{QStringLiteral("Zapisz"), QStringLiteral("Wczytaj"),
                               QStringLiteral("Anuluj")};
    for (int pressed : {0, 1, -1}) {
      int answer = -2;
      withQtDialogs(
          [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QStringList shown;
            for (QAbstractButton *button : box->buttons())
              shown << button->text();
            for (const QString &caption : captions)
              QVERIFY(shown.contains(caption));
            QCOMPARE(box->defaultButton()->text(), captions.first());
            QCOMPARE(box->escapeButton()->text(), captions.last());
            if (pressed >= 0) {
              for (QAbstractButton *button : box->buttons())
                if (button->text() == captions[pressed])
                  button->click();
            } else {
              QTest::keyClick(box, Qt::Key_Escape);
            }
          },
          [&] { answer = Dialogs::instance().choose(nullptr, QStringLiteral("?"), captions); });
      QCOMPARE(answer, pressed >= 0 ? pressed : 2);
    }
  }

  // The font dialog opens at the font the control really shows (a family asked for that is not
  // installed shows another), and OK without a change gives that font back, its pixel size kept.
  void fontDialogStartsAtTheShownFont() {
    QFont initial(QStringLiteral("Times New Roman"));
    initial.setPixelSize(16);
    initial.setBold(true);
    const QFontInfo shown(initial);
    QFont preset;
    std::optional<QFont> chosen;
    withQtDialogs(
        [&](QWidget *modal) {
          auto *dialog = qobject_cast<QFontDialog *>(modal);
          QVERIFY(dialog);
          preset = dialog->currentFont();
          dialog->accept();
        },
        [&] { chosen = Dialogs::instance().font(nullptr, initial); });
    QCOMPARE(preset.family(), shown.family());
    QCOMPARE(qRound(preset.pointSizeF()), qRound(shown.pointSizeF()));
    QVERIFY(preset.bold());
    QVERIFY(chosen);
    QCOMPARE(chosen->family(), shown.family());
    QCOMPARE(chosen->pixelSize(), 16);
    QVERIFY(chosen->bold());
  }
};

VELDR_TEST(QtDialogsTest)
#include "QtDialogsTest.moc"
