/*
 * Decides what a clicked link does from its address, and turns local paths into addresses and
 * back, so that a link's reported address can be compared as text with the page's own.
 */
#include "editor/Links.h"

namespace quillon {

LinkAction linkAction(const QUrl &address, const QString &linkUrl, qint16 trackers)
{
    const QString scheme = address.scheme().toLower();
    // Web and mail links go to the desktop; any scheme other than these three and file is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto"))
        return LinkAction::OpenOutside;
    if (scheme != QLatin1String("file"))
        return LinkAction::Refuse;
    const QString reported = address.toString();
    // A file link opens in the editor only when it names another document, trackers is exactly 1
    // and its last seven characters are not "tmp.htm"; every other file link leaves the preview
    // where it is.
    const bool otherPage = reported != linkUrl;
    const bool previewFile = reported.right(7) == QLatin1String("tmp.htm");
    return otherPage && trackers == 1 && !previewFile ? LinkAction::OpenInEditor : LinkAction::Stay;
}

QString reportedAddress(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

QString localPathOf(const QUrl &address)
{
    if (!address.isLocalFile())
        return QString();
    return address.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery).toLocalFile();
}

} // namespace quillon
