#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class QTextDocument;

namespace quillon {

// A document holding a page's text, built on a worker thread: putting a big
// page into a document takes about a second, which the user-interface thread
// spends on the page's first screens and on the user meanwhile. The document
// is only touched by the worker until built() is emitted.
class DocumentBuild : public QObject {
    Q_OBJECT

public:
    // The document takes the font, text options and margin of like, and the
    // layout of a plain-text box; whileEmpty is given it before the worker
    // starts (here, on this thread).
    DocumentBuild(const QString &text, const QTextDocument &like,
                  const std::function<void(QTextDocument &)> &whileEmpty, QObject *parent = nullptr);
    // Stops the worker at its next piece of text and waits for it.
    ~DocumentBuild() override;

    // Waits for the worker to build the document, which take() then gives;
    // built() is not emitted for it.
    void waitUntilBuilt();
    // The document, once built. Taken once.
    std::unique_ptr<QTextDocument> take();
    // Once built: whether the document holds the text character for character.
    bool givesBack() const { return m_givesBack; }
    // Nobody wants the document any more: the worker stops at its next piece
    // of text, and the document goes then.
    void abandon();

signals:
    void built();

private:
    void onBuilt();

    std::unique_ptr<QTextDocument> m_document;
    bool m_built = false;
    bool m_givesBack = false;
    std::atomic<bool> m_abandoned{false};
    // Declared last: destroyed first, it waits for the worker.
    QThreadPool m_worker;
};

} // namespace quillon
