/*
 * Compiles the find bar's text into either a plain matcher or a regular expression, then searches
 * one line at a time so no match ever crosses a line feed. firstInLine does the matching itself,
 * retrying one character further whenever a hit is empty or fails the whole-word test. next walks
 * lines forward from the line holding from, while previous walks lines backward, collecting each
 * line's matches and taking the last one that starts before the limit. The free functions pick a
 * neighbouring match in a sorted list, wrapping round the page's end, and word the counter beside
 * the field.
 */
#include "TextSearch.h"

#include <algorithm>

namespace quillon {

namespace {

// Non-spacing marks count as word characters, so a letter followed by a combining accent is not
// cut off by the whole-word test.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.category() == QChar::Mark_NonSpacing;
}

// The expression library explains itself in English; the commonest faults get
// a Russian name, the rest a general one.
QString expressionFault(const QRegularExpression &expression)
{
    const QString reason = expression.errorString();
    struct Known {
        const char *english;
        const char *russian;
    };
    static const Known known[] = {
        {"missing closing parenthesis", "не хватает закрывающей скобки «)»"},
        {"unmatched closing parenthesis", "лишняя закрывающая скобка «)»"},
        {"missing terminating ] for character class", "не хватает скобки «]»"},
        {"quantifier does not follow a repeatable item", "повторять нечего: перед «*», «+», «?» или «{» ничего нет"},
        {"\\ at end of pattern", "выражение кончается знаком «\\»"},
        {"range out of order in character class", "диапазон в «[ ]» задан в обратном порядке"},
        {"nothing to repeat", "повторять нечего"},
    };
    // When none of the known phrases occurs in the library's message, this general wording is
    // kept.
    QString russian = QStringLiteral("ошибка в выражении");
    for (const Known &k : known) {
        if (reason.contains(QLatin1String(k.english), Qt::CaseInsensitive)) {
            russian = QString::fromUtf8(k.russian);
            break;
        }
    }
    // patternErrorOffset counts from 0; adding 1 gives the character number as a user counts it.
    return QStringLiteral("Неверное выражение (знак %1): %2").arg(expression.patternErrorOffset() + 1).arg(russian);
}

} // namespace

TextMatcher::TextMatcher(const QString &pattern, SearchOptions options) : m_pattern(pattern), m_options(options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!options.regularExpression) {
        m_plain = QStringMatcher(pattern, cs);
        return;
    }
    // Unicode properties make classes such as \w and \d cover letters and digits beyond ASCII.
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    m_expression = QRegularExpression(pattern, flags);
    // An invalid expression leaves m_error set, so isValid is false and every search finds
    // nothing; only a valid expression is optimized.
    if (!m_expression.isValid())
        m_error = expressionFault(m_expression);
    else
        m_expression.optimize();
}

bool TextMatcher::isWholeWord(QStringView text, int start, int length) const
{
    // With the option off, every hit counts as whole.
    if (!m_options.wholeWords)
        return true;
    const int end = start + length;
    // The edges are judged within the line alone: its start and its end always count as word
    // boundaries.
    return (start == 0 || !isWordCharacter(text[start - 1])) && (end >= text.size() || !isWordCharacter(text[end]));
}

TextMatch TextMatcher::firstInLine(QStringView line, int from) const
{
    // An empty pattern would match at zero width everywhere, so it finds nothing.
    if (m_pattern.isEmpty() || !isValid())
        return {};
    const int n = int(line.size());
    // from may equal n so an expression can still be tried at the line's end; an empty hit there
    // is rejected and from passes n, ending the loop.
    while (from <= n) {
        TextMatch found;
        if (m_options.regularExpression) {
            // Matching the whole line from an offset, not a cut tail, lets anchors, lookbehind and
            // \b see the characters before from.
            const QRegularExpressionMatch m = m_expression.match(line, from);
            if (!m.hasMatch())
                return {};
            found = {int(m.capturedStart()), int(m.capturedLength())};
        } else {
            const qsizetype at = m_plain.indexIn(line, from);
            if (at < 0)
                return {};
            found = {int(at), int(m_pattern.size())};
        }
        // An empty hit or one with word characters beside it is skipped by restarting one past its
        // start: for "cat" in "concat cat" the hit at 3 fails the word test, so the search resumes
        // at 4 and returns 7.
        if (found.length > 0 && isWholeWord(line, found.start, found.length))
            return found;
        from = found.start + 1;
    }
    return {};
}

void TextMatcher::appendLineMatches(QStringView line, int offset, QList<TextMatch> &out) const
{
    int from = 0;
    for (TextMatch m = firstInLine(line, from); m.isValid(); m = firstInLine(line, from)) {
        out.append({m.start + offset, m.length});
        // Continuing from each match's end keeps matches from overlapping; firstInLine never
        // returns an empty match, so from always advances.
        from = m.end();
    }
}

TextMatch TextMatcher::next(QStringView text, int from) const
{
    const int n = int(text.size());
    from = qBound(0, from, n);
    // The search begins at the start of from's line so whole-word and lookbehind checks see the
    // characters before from.
    int lineStart = from == 0 ? 0 : int(text.lastIndexOf(u'\n', from - 1)) + 1;
    while (lineStart <= n) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = n;
        // Only the first line gets a nonzero starting offset; for later lines from - lineStart is
        // negative and the whole line is searched.
        const TextMatch m = firstInLine(text.mid(lineStart, lineEnd - lineStart), qMax(0, from - lineStart));
        if (m.isValid())
            return {m.start + lineStart, m.length};
        // After the last line lineEnd is n, so lineStart becomes n + 1 and the loop stops; text
        // ending in a line feed still has its empty last line searched.
        lineStart = int(lineEnd) + 1;
    }
    return {};
}

TextMatch TextMatcher::previous(QStringView text, int before) const
{
    const int n = int(text.size());
    before = qMin(before, n);
    if (before <= 0)
        return {};
    // lastIndexOf gives -1 when no line feed comes earlier, so lineStart becomes 0.
    int lineStart = int(text.lastIndexOf(u'\n', before - 1)) + 1;
    // Matches can only be found forward, so each line's matches are gathered whole and scanned
    // from the back for the last one starting before `before`.
    for (QList<TextMatch> inLine;; inLine.clear()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = n;
        appendLineMatches(text.mid(lineStart, lineEnd - lineStart), lineStart, inLine);
        for (auto it = inLine.crbegin(); it != inLine.crend(); ++it) {
            if (it->start < before)
                return *it;
        }
        if (lineStart == 0)
            return {};
        // Searching from lineStart - 2 skips the line feed ending the previous line: in "ab\ncd"
        // with lineStart 3 the search starts at 1, finds none, and the previous line starts at 0.
        lineStart = lineStart < 2 ? 0 : int(text.lastIndexOf(u'\n', lineStart - 2)) + 1;
    }
}

Step nextIndex(const QList<TextMatch> &matches, int after)
{
    if (matches.isEmpty())
        return {};
    // lower_bound finds the first match whose start is not below after; when it runs off the end
    // none is left, so the step wraps to index 0.
    const auto it = std::lower_bound(matches.cbegin(), matches.cend(), after,
                                     [](const TextMatch &m, int pos) { return m.start < pos; });
    if (it == matches.cend())
        return {0, true};
    return {int(it - matches.cbegin()), false};
}

Step previousIndex(const QList<TextMatch> &matches, int before)
{
    if (matches.isEmpty())
        return {};
    const auto it = std::lower_bound(matches.cbegin(), matches.cend(), before,
                                     [](const TextMatch &m, int pos) { return m.start < pos; });
    // The match just before the first one starting at or after before is the previous one; when
    // that is the front, the step wraps to the last match.
    if (it == matches.cbegin())
        return {int(matches.size()) - 1, true};
    return {int(it - matches.cbegin()) - 1, false};
}

int indexOfMatch(const QList<TextMatch> &matches, const TextMatch &match)
{
    const auto it = std::lower_bound(matches.cbegin(), matches.cend(), match.start,
                                     [](const TextMatch &m, int pos) { return m.start < pos; });
    // Only the first match with this start is compared, so the lookup relies on starts being
    // distinct in the list.
    return it != matches.cend() && *it == match ? int(it - matches.cbegin()) : -1;
}

QString matchCountText(int index, int total, bool complete)
{
    if (!complete)
        return QStringLiteral("идёт подсчёт…");
    if (total == 0)
        return QStringLiteral("не найдено");
    // A negative index means the caret is on no match, so only the total is given.
    if (index < 0)
        return QStringLiteral("найдено: %1").arg(total);
    return QStringLiteral("%1 из %2").arg(index + 1).arg(total);
}

} // namespace quillon
