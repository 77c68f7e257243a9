#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

namespace quillon {

// Runs a script in the page's own world and waits for its answer; an answer
// that never comes reads as an empty value, which the caller's checks catch.
inline QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, 5000) ? result : QVariant();
}

} // namespace quillon
