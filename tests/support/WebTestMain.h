#pragma once

#include <QApplication>
#include <QTest>

// QtTest's main for tests that create web views: the web engine wants shared
// OpenGL contexts before the application object exists.
#define QUILLON_WEB_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
