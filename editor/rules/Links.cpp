/*
 * Sorts a link clicked in the preview into the LinkAction to take. It also gives a local file's
 * reported address and path, the reason a file cannot be read, and the error page the preview
 * shows instead.
 */
#include "Links.h"

#include <QFileInfo>

namespace quillon {

bool opensOutside(const QUrl &address)
{
    // Scheme comparisons ignore case, so "HTTPS:" also opens outside.
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

LinkAction linkAction(const QUrl &address, const QString &linkUrl, qint16 trackers, const QString &previewName)
{
    if (opensOutside(address))
        return LinkAction::OpenOutside;
    if (address.scheme().toLower() != QLatin1String("file"))
        return LinkAction::Refuse;
    const QString reported = address.toString();
    const bool otherPage = reported != linkUrl;
    const bool previewFile =
        reported.right(7) == QLatin1String("tmp.htm") || reported.endsWith(QLatin1Char('/') + previewName);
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

QString unreadableReason(const QString &path)
{
    const QFileInfo file(path);
    // Causes are checked from most to least specific; the last message covers a file that exists,
    // is no folder and is readable.
    if (!file.exists())
        return QStringLiteral("такого файла нет");
    if (file.isDir())
        return QStringLiteral("это папка, а не страница");
    if (!file.isReadable())
        return QStringLiteral("нет прав на чтение");
    return QStringLiteral("файл не удалось прочитать");
}

QString previewErrorPage(const QString &what, const QString &reason)
{
    // Both arguments are HTML-escaped, so a path holding '<' or '&' shows as text.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Предпросмотр</title></head>"
                          "<body style=\"font-family:sans-serif;margin:2em\"><h3>Страницу не удалось показать</h3>"
                          "<p>%1</p><p>Причина: %2.</p></body></html>")
        .arg(what.toHtmlEscaped(), reason.toHtmlEscaped());
}

} // namespace quillon
