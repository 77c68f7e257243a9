#pragma once

#include "Host.h"

#include <QList>
#include <QString>

namespace quillon {

// The image tag for a picture in folder/name relative to the page, with an alt
// attribute only when the comment is not empty. A double quote inside the box
// texts is written as &quot; so that it cannot end the attribute early.
QString imageTag(const QString &folder, const QString &name, const QString &comment);

// Where the picture is copied to: the page's folder (the main window's folder
// box), the relative folder unless it is ".", and the name. When the folder box
// ends with "/" (the root) the working directory is the base instead.
// The relative folder is used as typed.
QString imageTargetPath(const QString &folderBox, const QString &relativeFolder, const QString &name,
                        const QString &workingDirectory);

// The filter of the picture file dialog.
QList<FileFilter> pictureFilters();

// True when the source already is the target: the two paths equal in upper
// case, or two spellings of one existing file: there is nothing to copy then.
bool pictureInPlace(const QString &source, const QString &target);

enum class PictureCopy {
    Copied,
    Failed,
    // The target is a symbolic link: the copy would change the file it points to.
    TargetIsLink
};

// Copies the picture to the target, replacing a file of that name, never a
// symbolic link. An existing target is left untouched when the copy fails.
PictureCopy copyPicture(const QString &source, const QString &target);

} // namespace quillon
