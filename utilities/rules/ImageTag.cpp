/*
 * Turns the insert-picture dialog's inputs into an HTML image tag and a target file path. It also
 * decides whether the picture already sits at the target. When it does not, the file is copied
 * through QSaveFile, so the target is replaced only when the whole copy commits.
 */
#include "ImageTag.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillon {

namespace {

QString quotedValue(const QString &text)
{
    QString escaped = text;
    // Only the double quote is replaced; every other character reaches the tag as typed.
    escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString imageTag(const QString &folder, const QString &name, const QString &comment)
{
    // For example, folder "img", name "a.gif" and an empty comment give <IMG src="img/a.gif">.
    // Folder "." gives "./a.gif".
    QString tag = QStringLiteral("<IMG src=") + quotedValue(folder + QLatin1Char('/') + name);
    if (!comment.isEmpty())
        tag += QStringLiteral(" alt=") + quotedValue(comment);
    return tag + QLatin1Char('>');
}

QString imageTargetPath(const QString &folderBox, const QString &relativeFolder, const QString &name,
                        const QString &workingDirectory)
{
    const QLatin1Char slash('/');
    // For example, a folder box of "/home/p" becomes "/home/p/". With relative folder "." and name
    // "a.gif", the result is "/home/p/a.gif".
    QString base = folderBox.endsWith(slash) ? workingDirectory : folderBox;
    if (!base.endsWith(slash))
        base += slash;
    const QString relative = relativeFolder == QLatin1String(".") ? QString() : relativeFolder + slash;
    return base + relative + name;
}

QList<FileFilter> pictureFilters()
{
    return {{QStringLiteral("Графические файлы GIF, PNG, JPEG, BMP"),
             {QStringLiteral("*.gif"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
              QStringLiteral("*.png")}}};
}

bool pictureInPlace(const QString &source, const QString &target)
{
    // The upper-case comparison needs no file system access. The canonical path is empty for a
    // file that does not exist, so a missing source never matches by the second test.
    if (source.toUpper() == target.toUpper())
        return true;
    const QString sourceFile = QFileInfo(source).canonicalFilePath();
    return !sourceFile.isEmpty() && sourceFile == QFileInfo(target).canonicalFilePath();
}

PictureCopy copyPicture(const QString &source, const QString &target)
{
    // The link check comes before anything is opened, so a link target is reported even when the
    // source cannot be read.
    if (QFileInfo(target).isSymLink())
        return PictureCopy::TargetIsLink;
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return PictureCopy::Failed;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return PictureCopy::Failed;
    // read returns -1 on an error and 0 at the end of the file. Every early return leaves the
    // QSaveFile uncommitted, so its temporary file is dropped.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            return PictureCopy::Failed;
        if (got == 0)
            break;
        if (out.write(buffer, got) != got)
            return PictureCopy::Failed;
    }
    return out.commit() ? PictureCopy::Copied : PictureCopy::Failed;
}

} // namespace quillon
