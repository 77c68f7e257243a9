#include "DocumentBuild.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace quillon {

DocumentBuild::DocumentBuild(const QString &text, QObject *parent)
    : QObject(parent), m_document(std::make_unique<QTextDocument>())
{
    // Made here, the frame every document has belongs to this thread like the
    // document; the worker's text makes no other objects.
    m_document->rootFrame();
    m_document->setUndoRedoEnabled(false);
    m_worker.setMaxThreadCount(1);
    QTextDocument *document = m_document.get();
    m_worker.start([this, document, text] {
        QTextCursor(document).insertText(text);
        QMetaObject::invokeMethod(this, &DocumentBuild::onBuilt, Qt::QueuedConnection);
    });
}

DocumentBuild::~DocumentBuild()
{
    m_worker.waitForDone();
}

std::unique_ptr<QTextDocument> DocumentBuild::take()
{
    return m_built ? std::move(m_document) : nullptr;
}

void DocumentBuild::abandon()
{
    m_abandoned = true;
    disconnect(this, &DocumentBuild::built, nullptr, nullptr);
    if (m_built)
        deleteLater();
}

void DocumentBuild::onBuilt()
{
    m_built = true;
    if (m_abandoned)
        deleteLater();
    else
        emit built();
}

} // namespace quillon
