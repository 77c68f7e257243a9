#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

namespace quillon {

// How the find bar compares its text with the page.
struct SearchOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;

    bool operator==(const SearchOptions &o) const
    {
        return matchCase == o.matchCase && wholeWords == o.wholeWords && regularExpression == o.regularExpression;
    }
};

// One found stretch of the text; positions count characters with one line feed
// between lines, as the source box counts them.
struct TextMatch {
    int start = -1;
    int length = 0;

    bool isValid() const { return start >= 0; }
    int end() const { return start + length; }
    bool operator==(const TextMatch &o) const { return start == o.start && length == o.length; }
};

// A compiled search. Matches never cross a line end and are never empty: an
// expression that can match nothing (a* or ^) finds only its non-empty matches.
// A whole-word match has no letter, digit or underscore right before or after it.

class TextMatcher {
public:
    TextMatcher() = default;
    TextMatcher(const QString &pattern, SearchOptions options);

    bool isEmpty() const { return m_pattern.isEmpty(); }
    // False for a regular expression that does not compile; error() then says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString pattern() const { return m_pattern; }
    SearchOptions options() const { return m_options; }

    // The matches inside one line, in order, their starts moved by offset.
    void appendLineMatches(QStringView line, int offset, QList<TextMatch> &out) const;
    // The first match starting at or after from, or an invalid match.
    TextMatch next(QStringView text, int from) const;
    // The last match starting before `before`, or an invalid match.
    TextMatch previous(QStringView text, int before) const;

private:
    // The first match in the line starting at or after from; start -1 when none.
    TextMatch firstInLine(QStringView line, int from) const;
    bool isWholeWord(QStringView text, int start, int length) const;

    QString m_pattern;
    SearchOptions m_options;
    QString m_error;
    QStringMatcher m_plain;
    QRegularExpression m_expression;
};

// Where the caret goes for "next" or "previous" in a sorted list of matches:
// the first match starting at or after `after`, or the last one starting before
// `before`, going round the page's end when none is left. -1 when the list is empty.
struct Step {
    int index = -1;
    bool wrapped = false;
};
Step nextIndex(const QList<TextMatch> &matches, int after);
Step previousIndex(const QList<TextMatch> &matches, int before);

// The index of a match in a sorted list, -1 when it is not there.
int indexOfMatch(const QList<TextMatch> &matches, const TextMatch &match);

// "3 из 12" and friends: what the find bar says about the matches.
QString matchCountText(int index, int total, bool complete);

} // namespace quillon
