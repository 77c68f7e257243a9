/*
 * Holds the editor's rules that need no window: the lines of a new page, the dialogs' filters,
 * what a command-line path asks for, which linked files can be opened, and the Russian messages
 * for a page that is too large, a recovery offer and a failed launch.
 */
#include "DocumentRules.h"

#include "Paths.h"

#include <QFileInfo>
#include <QLocale>

namespace quillon {

const QStringList &newPageTemplate()
{
    // Built on the first call and returned by reference afterwards; one empty line sits between
    // the title tags and two inside the body.
    static const QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
        QStringLiteral("<html>"),
        QStringLiteral("<head><title>"),
        QString(),
        QStringLiteral("</title></head>"),
        QStringLiteral("<body>"),
        QString(),
        QString(),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines;
}

QList<FileFilter> pageFilters()
{
    return {{QStringLiteral("Страницы HTML"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
            {QStringLiteral("Все файлы"), {QStringLiteral("*")}}};
}

bool isPagePath(const QString &path)
{
    // Only the ending is compared, so "page.HTM" and "index.html" both count.
    return path.endsWith(QStringLiteral("htm"), Qt::CaseInsensitive)
           || path.endsWith(QStringLiteral("html"), Qt::CaseInsensitive);
}

StartArgument startArgument(const QString &commandLine, const QString &recoveryFolder)
{
    if (commandLine.isEmpty())
        return {};
    QString path = commandLine;
    QString folder;
    QString name;
    // Split fills folder and name from the path; only the folder is compared, as plain text, with
    // the recovery folder.
    Split(path, folder, name);
    if (folder == recoveryFolder)
        return {StartRequest::OfferRecovery, path};
    return {isPagePath(path) ? StartRequest::OpenPage : StartRequest::HandToDesktop, path};
}

QString pageSizeRefusal(const QString &path, qint64 size)
{
    // Sizes up to and including kLargestPage (64 MiB) pass with an empty string.
    if (size <= kLargestPage)
        return QString();
    return QStringLiteral("Файл «%1» слишком велик для редактора: %2 МБ, а открыть можно страницу не больше %3 МБ.")
        .arg(path, QString::number(size / (1024 * 1024)), QString::number(kLargestPage / (1024 * 1024)));
}

QString recoveryOffer(const RecoveryRecord &record, bool inAnotherWindow)
{
    // A page with no name is shown with a Russian placeholder inside the same guillemets.
    const QString page =
        record.name.isEmpty() ? QStringLiteral("«без имени»") : QStringLiteral("«%1»").arg(record.name);
    QString prompt =
        QStringLiteral("Редактор завершился аварийно, не сохранив страницу %1 в папке «%2». "
                       "Последнее изменение: %3.\n\nВосстановить её?")
            .arg(page, record.folder,
                 QLocale(QLocale::Russian).toString(record.changed, QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (inAnotherWindow)
        prompt += QStringLiteral(" Она откроется в новом окне редактора.");
    return prompt;
}

bool canOpenInEditor(const QString &path)
{
    const QFileInfo target(path);
    // A folder, a missing file or an unreadable file gives false.
    return target.isFile() && target.isReadable();
}

QString launchFailure(const QString &program, const QString &target)
{
    return QStringLiteral("Не удалось запустить программу «%1», чтобы открыть «%2».").arg(program, target);
}

} // namespace quillon
