#include "TestRegistry.h"

#include <QApplication>

int main(int argc, char **argv) {
  TestRegistry::isolateEnvironment();
  QApplication app(argc, argv);
  return TestRegistry::runAll(argc, argv);
}
