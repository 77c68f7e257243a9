#pragma once

#include <QString>
#include <QUrl>

namespace quillon {

// What a link clicked in the preview leads to.
enum class LinkAction {
    Stay,         // the preview follows the link by itself; the editor does nothing
    OpenInEditor, // the linked local page replaces the document
    OpenOutside,  // a web or mail address: the user's own program opens it
    Refuse,       // an address the preview must not show (another scheme)
};

// Decides a link click from the address as the preview reports it, the address
// of the page last opened and the link option (1: open links for editing).
// An address ending in "tmp.htm", or in the name of the preview file actually
// used, is the editor's own preview and is never opened for editing.
LinkAction linkAction(const QUrl &address, const QString &linkUrl, qint16 trackers,
                      const QString &previewName = QStringLiteral("tmp.htm"));

// Web and mail addresses: the only ones handed to the user's own programs.
bool opensOutside(const QUrl &address);

// Why the preview cannot show the local file at path, in Russian.
QString unreadableReason(const QString &path);

// The preview's own page saying that what should be shown cannot be, and why.
QString previewErrorPage(const QString &what, const QString &reason);

// The address under which the preview reports a local file.
QString reportedAddress(const QString &path);

// The local path a file address names: escapes decoded, #fragment and ?query
// dropped. Empty for anything that is not a file address.
QString localPathOf(const QUrl &address);

} // namespace quillon
