// One QApplication for each editor test program, made before the first test
// and destroyed after the last one.
#include "tests/support/QtAppEnvironment.h"

#include <QApplication>

LUMIVO_QT_TEST_APPLICATION(QApplication);
