#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

// The pages opened or saved last, newest first, at most ten; kept in the
// settings under the keys "recent1" … "recent10".
class RecentPages {
public:
    static constexpr int kLimit = 10;

    // The settings key of place i (0-based).
    static QString key(int i);

    // Takes the stored values of the ten keys; empty values and repeats are dropped.
    void read(const QStringList &stored);
    // The values to store under the ten keys, empty for unused places.
    QStringList stored() const;

    // Puts a page first, removing it from further down and the oldest beyond ten.
    void add(const QString &path);
    QStringList paths() const { return m_paths; }

    // The menu caption of place i: its number and the whole path, with no access key.
    static QString caption(int i, const QString &path);
    // Whether the page is still there to be opened.
    static bool isAvailable(const QString &path);

private:
    QStringList m_paths;
};

} // namespace quillon
