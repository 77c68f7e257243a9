#include "WebViewDrawing.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// One program for every figure: the windows measured need an application object.
int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The web views draw as in the program.
    quillon::chooseWebViewDrawing();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
