/*
 * Runs the registered tests without a GUI; the environment is isolated before Qt's application
 * object exists.
 */
#include "TestRegistry.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
  TestRegistry::isolateEnvironment();
  QCoreApplication app(argc, argv);
  return TestRegistry::runAll(argc, argv);
}
