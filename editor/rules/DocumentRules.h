#pragma once

#include "Host.h"
#include "Recovery.h"

#include <QString>
#include <QStringList>

namespace quillon {

// The lines of a new page.
const QStringList &newPageTemplate();

// The filter of the open and save dialogs.
QList<FileFilter> pageFilters();

// A page the editor opens itself: a name ending in "htm" or "html", any case.
bool isPagePath(const QString &path);

// What the path given on the command line asks for.
enum class StartRequest {
    Nothing,       // no path
    OfferRecovery, // a recovery file of the editor's own
    OpenPage,      // a page to edit
    HandToDesktop, // any other file: the user's own program opens it
};
struct StartArgument {
    StartRequest request = StartRequest::Nothing;
    QString path; // without the quotes it may have been given in
};
StartArgument startArgument(const QString &commandLine, const QString &recoveryFolder);

// A page is held several times over while it is read, shown and previewed;
// beyond this size that would no longer fit sensibly in memory.
inline constexpr qint64 kLargestPage = 64 * 1024 * 1024;

// Why a file of this size is not opened, in Russian; empty when it may be.
QString pageSizeRefusal(const QString &path, qint64 size);

// The question that offers back a page left by an editor that ended without
// saving it; inAnotherWindow when this window holds a restored page already.
QString recoveryOffer(const RecoveryRecord &record, bool inAnotherWindow);

// A linked file the editor can open for editing: a readable file, not a folder.
bool canOpenInEditor(const QString &path);

// What the user is told when the desktop could not start a program for target.
QString launchFailure(const QString &program, const QString &target);

} // namespace quillon
