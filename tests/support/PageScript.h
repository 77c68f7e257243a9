#pragma once

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>

namespace quillon {

// Runs a script in the page's own world and waits for its answer; an answer
// that never comes reads as an empty value, which the caller's checks catch.
// One that comes too late goes nowhere.
inline QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    struct Answer {
        QVariant value;
        bool done = false;
    };
    const auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    return QTest::qWaitFor([&] { return answer->done; }, 5000) ? answer->value : QVariant();
}

} // namespace quillon
