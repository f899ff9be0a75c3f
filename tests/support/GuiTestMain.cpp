#include "TestRegistry.h"
#include "ui/ScriptedDialogs.h"

#include <QApplication>

int main(int argc, char **argv) {
  TestRegistry::isolateEnvironment();
  QApplication app(argc, argv);
  // Underneath every test's own script: any question no test expects fails the running test
  // at once instead of waiting in a real modal box.
  ScriptedDialogs noUnexpectedQuestions;
  return TestRegistry::runAll(argc, argv);
}
