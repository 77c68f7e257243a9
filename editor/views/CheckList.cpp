#include "CheckList.h"

#include "SourceEdit.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QToolTip>

namespace quillon {

CheckList::CheckList(SourceEdit *edit, QWidget *parent) : QListWidget(parent), m_edit(edit)
{
    setObjectName(QStringLiteral("CheckList"));
    setToolTip(QStringLiteral("Ошибки разметки страницы. Щелчок по сообщению ставит курсор на ошибку; F8 и "
                              "Shift+F8 — следующая и предыдущая."));
    setWordWrap(false);
    m_edit->viewport()->installEventFilter(this);
    connect(m_edit, &SourceEdit::documentReplaced, this, [this] {
        for (QTextCursor &place : m_places)
            place = sameSpanIn(m_edit->document(), place);
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int index = row(item);
        if (index < m_shown.size())
            goTo(index);
    });
}

void CheckList::setProblems(const QList<MarkupProblem> &problems, bool complete)
{
    m_shown = problems.mid(0, kMostShown);
    m_places.clear();
    clear();
    QTextDocument *document = m_edit->document();
    const int last = document->characterCount() - 1;
    QList<QTextEdit::ExtraSelection> underlines;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(QColor(220, 30, 30));
    for (const MarkupProblem &problem : m_shown) {
        QTextCursor place(document);
        place.setPosition(std::min(m_edit->positionAtPageOffset(problem.start), last));
        place.setPosition(std::min(m_edit->positionAtPageOffset(problem.end, true), last), QTextCursor::KeepAnchor);
        m_places.append(place);
        underlines.append({place, wavy});
        addItem(
            QStringLiteral("Строка %1: %2").arg(m_edit->pageLineAt(place.selectionStart()) + 1).arg(problem.message));
    }
    m_edit->setShading(SourceEdit::Shading::Problems, underlines);
    auto note = [this](const QString &text) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(palette().placeholderText());
    };
    if (problems.size() > m_shown.size())
        note(
            QStringLiteral("…и ещё %1 (исправьте эти, чтобы увидеть остальные)").arg(problems.size() - m_shown.size()));
    if (!complete)
        note(QStringLiteral("Проверяются ссылки на файлы…"));
    else if (problems.isEmpty())
        note(QStringLiteral("Ошибок в разметке не найдено."));
}

void CheckList::clearProblems()
{
    m_shown.clear();
    m_places.clear();
    clear();
    m_edit->setShading(SourceEdit::Shading::Problems, {});
}

qsizetype CheckList::problemStart(int index) const
{
    return m_places[index].selectionStart();
}

QString CheckList::messagesAt(int position) const
{
    QStringList messages;
    for (int i = 0; i < m_places.size(); ++i) {
        const QTextCursor &place = m_places[i];
        // A problem of no width still shows under the character it stands at.
        if (place.selectionStart() <= position && position < std::max(place.selectionEnd(), place.selectionStart() + 1))
            messages.append(m_shown[i].message);
    }
    return messages.join(QLatin1Char('\n'));
}

void CheckList::goNear(bool forward)
{
    QList<qsizetype> starts;
    starts.reserve(m_places.size());
    for (int i = 0; i < m_places.size(); ++i)
        starts.append(problemStart(i));
    const int index = problemNear(starts, m_edit->textCursor().position(), forward);
    if (index >= 0)
        goTo(index);
}

void CheckList::goTo(int index)
{
    setCurrentRow(index);
    QTextCursor caret = m_edit->textCursor();
    caret.setPosition(int(problemStart(index)));
    m_edit->setTextCursor(caret);
    m_edit->centerCursor();
    m_edit->setFocus();
    if (m_shown[index].hasElement)
        emit elementChosen(m_shown[index].element);
}

bool CheckList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit->viewport() && event->type() == QEvent::ToolTip && !m_places.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString messages = messagesAt(m_edit->cursorForPosition(help->pos()).position());
        if (!messages.isEmpty()) {
            QToolTip::showText(help->globalPos(), messages, m_edit->viewport());
            return true;
        }
        QToolTip::hideText();
    }
    return QListWidget::eventFilter(watched, event);
}

} // namespace quillon
