#include "TagList.h"

#include "Numbers.h"

#include <algorithm>
#include <vector>

namespace quillon {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kComma = QLatin1Char(',');
const QChar kCr = QLatin1Char('\r');
const QChar kLf = QLatin1Char('\n');

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool endsField(QChar c)
{
    return c == kComma || c == kCr || c == kLf;
}

// The file as a sequence of fields: a field ends at a comma, a line end (CR,
// LF or CR LF) or the end of the text, and consumes what ends it. Leading
// blanks are skipped. A field that begins with a double quote runs to the
// next double quote, taking commas and line ends with it; what follows the
// closing quote up to the field's end belongs to the value as it stands, and
// so do blanks at the end of an unquoted field. Blank lines (nothing but
// blanks between two line ends) are skipped: they hold no field.
class FieldReader {
public:
    explicit FieldReader(const QString &text) : m_text(text) { skipBlankLines(); }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Reads the next field; *line receives the line on which its value begins.
    QString next(int *line)
    {
        while (!atEnd() && isBlank(m_text[m_pos]))
            ++m_pos;
        *line = m_line;
        QString value;
        if (!atEnd() && m_text[m_pos] == kQuote) {
            ++m_pos;
            while (!atEnd() && m_text[m_pos] != kQuote) {
                const QChar c = m_text[m_pos++];
                value += c;
                if (c == kLf || (c == kCr && (atEnd() || m_text[m_pos] != kLf)))
                    ++m_line;
            }
            if (!atEnd())
                ++m_pos;
        }
        while (!atEnd() && !endsField(m_text[m_pos]))
            value += m_text[m_pos++];
        consumeFieldEnd();
        return value;
    }

private:
    void consumeFieldEnd()
    {
        if (atEnd())
            return;
        const QChar c = m_text[m_pos++];
        if (c == kComma)
            return;
        if (c == kCr && !atEnd() && m_text[m_pos] == kLf)
            ++m_pos;
        ++m_line;
        skipBlankLines();
    }

    // At the start of a line: skips the lines that hold only blanks.
    void skipBlankLines()
    {
        for (;;) {
            int end = m_pos;
            while (end < m_text.size() && isBlank(m_text[end]))
                ++end;
            if (end == m_text.size()) {
                m_pos = end;
                return;
            }
            if (m_text[end] != kCr && m_text[end] != kLf)
                return;
            m_pos = end + 1;
            if (m_text[end] == kCr && m_pos < m_text.size() && m_text[m_pos] == kLf)
                ++m_pos;
            ++m_line;
        }
    }

    const QString &m_text;
    int m_pos = 0;
    int m_line = 1;
};

enum class CountField {
    NotANumber,
    OutOfRange,
    Number
};

// A count field is an optionally signed decimal number with an optional
// fraction, blanks around it allowed. It is rounded to the nearest integer,
// a value exactly halfway going to the even neighbour, and must fit 16 bits.
CountField readCount(const QString &field, qint16 *count)
{
    int begin = 0;
    int end = field.size();
    while (begin < end && isBlank(field[begin]))
        ++begin;
    while (end > begin && isBlank(field[end - 1]))
        --end;
    const auto isDigit = [&](int i) { return i < end && field[i] >= QLatin1Char('0') && field[i] <= QLatin1Char('9'); };

    int i = begin;
    bool negative = false;
    if (i < end && (field[i] == QLatin1Char('+') || field[i] == QLatin1Char('-')))
        negative = field[i++] == QLatin1Char('-');
    while (i < end && field[i] == QLatin1Char('0'))
        ++i;
    const int integerBegin = i;
    while (isDigit(i))
        ++i;
    const int integerEnd = i;
    bool anyDigit = integerEnd > begin && isDigit(integerEnd - 1);
    int firstFraction = 0;
    bool fractionBeyondFirst = false;
    if (i < end && field[i] == QLatin1Char('.')) {
        ++i;
        if (isDigit(i)) {
            anyDigit = true;
            firstFraction = field[i++].unicode() - '0';
        }
        for (; isDigit(i); ++i)
            fractionBeyondFirst = fractionBeyondFirst || field[i] != QLatin1Char('0');
    }
    if (!anyDigit || i != end)
        return CountField::NotANumber;

    if (integerEnd - integerBegin > 5)
        return CountField::OutOfRange;
    int magnitude = 0;
    for (int d = integerBegin; d < integerEnd; ++d)
        magnitude = magnitude * 10 + (field[d].unicode() - '0');
    const bool odd = magnitude % 2 == 1;
    if (firstFraction > 5 || (firstFraction == 5 && (fractionBeyondFirst || odd)))
        ++magnitude;
    const int value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767)
        return CountField::OutOfRange;
    *count = static_cast<qint16>(value);
    return CountField::Number;
}

// A text reads back as it stands unless a comma or line end would split it,
// or a leading blank or double quote would be taken by the reader. Otherwise
// the part before its first double quote goes between quotes and the rest
// follows the closing quote; every text the reader gives fits that shape.
QString fieldText(const QString &text)
{
    const bool splits = std::any_of(text.cbegin(), text.cend(), endsField);
    if (!splits && !text.isEmpty() && !isBlank(text[0]) && text[0] != kQuote)
        return text;
    qsizetype firstQuote = text.indexOf(kQuote);
    if (firstQuote < 0)
        firstQuote = text.size();
    return kQuote + text.left(firstQuote) + kQuote + text.mid(firstQuote);
}

QString countText(qint16 count)
{
    return numberText(count) + QLatin1Char(' ');
}

} // namespace

QList<TagEntry> TagList::entries() const
{
    return QList<TagEntry>(m_slots.begin() + 1, m_slots.begin() + 1 + m_count);
}

QStringList TagList::texts() const
{
    QStringList texts;
    texts.reserve(m_count);
    for (int slot = 1; slot <= m_count; ++slot)
        texts << m_slots[slot].text;
    return texts;
}

bool TagList::read(const QString &fileText, TagReadFailure *failure)
{
    const auto fail = [&](int line, const QString &reason) {
        if (failure)
            *failure = {line, reason};
        return false;
    };
    std::vector<TagEntry> accepted;
    FieldReader reader(fileText);
    while (!reader.atEnd()) {
        int tagLine = 0;
        int countLine = 0;
        const QString tag = reader.next(&tagLine);
        if (reader.atEnd())
            return fail(tagLine, QStringLiteral("нечётное число полей: после последнего тега нет числа использований"));
        const QString countField = reader.next(&countLine);
        qint16 count = 0;
        const CountField kind = readCount(countField, &count);
        if (kind == CountField::OutOfRange)
            return fail(
                countLine,
                QStringLiteral("число использований %1 вне пределов от -32768 до 32767").arg(countField.trimmed()));
        if (kind != CountField::Number || tag.isEmpty() || tag[0] == QLatin1Char('#'))
            continue;
        if (accepted.size() == kCapacity)
            return fail(tagLine, QStringLiteral("записей больше %1").arg(kCapacity));
        accepted.push_back({tag, count});
    }
    std::copy(accepted.begin(), accepted.end(), m_slots.begin() + 1);
    m_count = static_cast<qint16>(accepted.size());
    sort();
    return true;
}

QString TagList::fileText() const
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = QStringLiteral("#Список часто используемых тегов и атрибутов") + lineEnd
                   + QStringLiteral("#Представлен в формате") + lineEnd
                   + QStringLiteral("#[тег или другое слово]{запятая}[число использований]") + lineEnd
                   + QStringLiteral("#Число использований определяет позицию в списке") + lineEnd;
    for (int slot = 1; slot <= m_count; ++slot)
        text += fieldText(m_slots[slot].text) + kComma + countText(m_slots[slot].count) + lineEnd;
    return text;
}

void TagList::sort()
{
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 1; i < m_count; ++i) {
            if (m_slots[i + 1].count > m_slots[i].count) {
                m_slots[0] = std::move(m_slots[i]);
                m_slots[i] = std::move(m_slots[i + 1]);
                m_slots[i + 1] = std::move(m_slots[0]);
                exchanged = true;
            }
        }
    }
}

void TagList::use(const QString &text)
{
    for (int slot = 1; slot <= m_count; ++slot) {
        if (m_slots[slot].text == text) {
            if (m_slots[slot].count < 32767)
                ++m_slots[slot].count;
            return;
        }
    }
}

} // namespace quillon
