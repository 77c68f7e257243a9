#pragma once

#include "WebViewDrawing.h"

#include <QApplication>
#include <QTest>

// QtTest's main for tests that create web views: the web engine wants shared
// OpenGL contexts before the application object exists, and the views draw as
// in the program.
#define QUILLON_WEB_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication app(argc, argv);                                                                                  \
        quillon::chooseWebViewDrawing();                                                                               \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
