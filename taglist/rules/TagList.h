#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace quillon {

// One entry of the tag list: the text typed into the page and its use count.
struct TagEntry {
    QString text;
    qint16 count = 0;

    bool operator==(const TagEntry &o) const { return text == o.text && count == o.count; }
};

// Where and why reading a tag list stopped.
struct TagReadFailure {
    int line = 0;   // line of the field that stopped the reading; 0 when the file was not read
    QString reason; // Russian, ready for a message box
};

// The learning list of frequent tags: a fixed table of 1001 slots, where the
// entries occupy slots 1 to count() in the order shown, and slot 0 is the
// exchange slot of the sort.
class TagList {
public:
    static constexpr int kCapacity = 1000;

    int count() const { return m_count; }
    const TagEntry &at(int slot) const { return m_slots[slot]; } // 1 ≤ slot ≤ count()
    QList<TagEntry> entries() const;
    QStringList texts() const; // the lines of the list box, in slot order

    // Reads decoded file text. On success the entries are replaced by the
    // file's and ordered by sort(); on failure the list is left exactly as it
    // was and the failure says where and why the reading stopped.
    bool read(const QString &fileText, TagReadFailure *failure = nullptr);

    // The file text (CR LF line ends): four comment lines, then one
    // "text, count " line per entry in slot order. A text that would not read
    // back as it stands is written between double quotes.
    QString fileText() const;

    // Orders the entries by use count, greatest first; entries with equal
    // counts keep their order.
    void sort();

    // Counts one use of the first entry whose text equals the given text; the
    // count stops at 32767. The order does not change.
    void use(const QString &text);

private:
    std::array<TagEntry, kCapacity + 1> m_slots;
    qint16 m_count = 0;
};

} // namespace quillon
