#pragma once

#include <QString>

namespace quillon {

// Splits a full path at its last "/" into folder and name (the name at most
// 1000 characters). A path that begins with a double quote loses its first and
// its last character first, and the caller's path is changed with it. Without
// any "/" both parts come back empty.
void Split(QString &path, QString &folder, QString &name);

// Drops one trailing "/" ("/" itself becomes empty).
QString corrcpath(const QString &folder);

// The path with ".htm" added when its file name has no extension ("страница"
// becomes "страница.htm", "страница." becomes "страница.htm").
QString withPageExtension(const QString &path);

// The preview file of a folder as the editor keeps it (no trailing "/").
QString previewFilePath(const QString &currentFolder);

} // namespace quillon
