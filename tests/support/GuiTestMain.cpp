#include "TestRegistry.h"
#include "ui/ScriptedDialogs.h"

#include "platform/ErrorText.h"

#include <QApplication>

int main(int argc, char **argv) {
  TestRegistry::isolateEnvironment();
  QApplication app(argc, argv);
  // Underneath every test's own script: any question no test expects fails the running test
  // at once instead of waiting in a real modal box.
  ScriptedDialogs noUnexpectedQuestions;
  // As in the program: the windows report errors in Polish, also a window a test makes alone.
  ErrorText::use(ErrorText::Language::Polish);
  return TestRegistry::runAll(argc, argv);
}
