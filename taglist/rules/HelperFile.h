#pragma once

#include "TagList.h"
#include "TextFile.h"

#include <QString>

namespace quillon {

// The file of the tag list. The user's copy is helper.ini in the user's data
// folder of the program; while it does not exist, the list shipped beside the
// executable (helper.ini in the program folder) is read instead. The list is
// written back in the encoding it was read in.
class HelperFile {
public:
    HelperFile(const QString &userDataFolder, const QString &programFolder);

    QString path() const { return m_path; }               // read, written and opened for editing
    QString defaultPath() const { return m_defaultPath; } // the list shipped with the program

    // Reads the user's file, or the shipped list while the user has none, into
    // the list, which is then ordered. On failure the list stays as it was and
    // failure() says where and why; an existing user file that failed to load
    // is then kept from being overwritten until a later load succeeds.
    bool load(TagList &list);

    // Writes the list over the user's file (atomically, creating the folder if
    // need be). While the file is kept after a failed load, nothing is
    // written. Empty on success, else the Russian reason.
    QString save(const TagList &list);

    bool keepsFile() const { return m_keepFile; }

    // The file, line and reason of the last failed load.
    QString failurePath() const { return m_failurePath; }
    const TagReadFailure &failure() const { return m_failure; }

    // Russian text for a message box about the last failed load.
    QString loadFailureMessage() const;
    // The same on one line, for the status area.
    QString loadFailureNote() const;
    // Russian text for a message box about a failed save with the given reason.
    QString saveFailureMessage(const QString &reason) const;

private:
    QString failureWhere() const;

    QString m_userDataFolder;
    QString m_path;
    QString m_defaultPath;
    TextFormat m_format;
    bool m_keepFile = false;
    QString m_failurePath;
    TagReadFailure m_failure;
};

} // namespace quillon
