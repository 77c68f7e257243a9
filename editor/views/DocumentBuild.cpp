#include "DocumentBuild.h"

#include "LineLayout.h"
#include "SoftBreaks.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace quillon {

namespace {

constexpr qsizetype kPiece = 1024 * 1024;

} // namespace

DocumentBuild::DocumentBuild(const QString &text, const QTextDocument &like,
                             const std::function<void(QTextDocument &)> &whileEmpty, QObject *parent)
    : QObject(parent), m_document(std::make_unique<QTextDocument>())
{
    // Made here, the objects every such document has belong to this thread like
    // the document; the worker's text makes no other objects. Set while the
    // document is empty, they cost nothing: later each would go over every line.
    m_document->rootFrame();
    m_document->setUndoRedoEnabled(false);
    m_document->setDefaultFont(like.defaultFont());
    m_document->setDefaultTextOption(like.defaultTextOption());
    m_document->setDocumentMargin(like.documentMargin());
    m_document->setDocumentLayout(new LineLayout(m_document.get()));
    whileEmpty(*m_document);
    m_worker.setMaxThreadCount(1);
    QTextDocument *document = m_document.get();
    m_worker.start([this, document, text] {
        // In pieces that end before a line end, so that a build nobody wants
        // any more stops soon. Each piece is looked at while it is at hand,
        // and read in place: the document copies it into its own store.
        bool givesBack = true;
        QTextCursor end(document);
        for (qsizetype at = 0; at < text.size() && !m_abandoned;) {
            qsizetype to = text.indexOf(QLatin1Char('\n'), at + kPiece);
            if (to < 0)
                to = text.size();
            const QString piece = QString::fromRawData(text.constData() + at, to - at);
            givesBack = givesBack && documentGivesBack(piece);
            end.insertText(piece);
            at = to;
        }
        m_givesBack = givesBack;
        QMetaObject::invokeMethod(this, &DocumentBuild::onBuilt, Qt::QueuedConnection);
    });
}

DocumentBuild::~DocumentBuild()
{
    m_abandoned = true;
    m_worker.waitForDone();
}

void DocumentBuild::waitUntilBuilt()
{
    m_worker.waitForDone();
    m_built = true;
    disconnect(this, &DocumentBuild::built, nullptr, nullptr);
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
