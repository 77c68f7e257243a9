/*
 * Reads and writes the tag list's file. load() takes the user's file if it exists, else the
 * shipped one, decodes it and hands the text to TagList::read(). On failure it records the file
 * and the reason, and marks an existing user file as kept, so that save() leaves it alone. The
 * message functions build Russian text from what was recorded.
 */
#include "HelperFile.h"

#include <QDir>
#include <QFileInfo>

namespace quillon {

namespace {

const QString kFileName = QStringLiteral("helper.ini");

// A reason ("файл не найден") as a sentence of its own.
QString sentence(const QString &reason)
{
    // Example: "файл не найден" becomes "Файл не найден.".
    return reason.left(1).toUpper() + reason.mid(1) + QLatin1Char('.');
}

QString inFolder(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

} // namespace

HelperFile::HelperFile(const QString &userDataFolder, const QString &programFolder)
    : m_userDataFolder(userDataFolder), m_path(inFolder(userDataFolder, kFileName)),
      m_defaultPath(inFolder(programFolder, kFileName))
{
}

bool HelperFile::load(TagList &list)
{
    const bool userFileExists = QFileInfo::exists(m_path);
    const QString source = userFileExists ? m_path : m_defaultPath;
    const auto fail = [&](const TagReadFailure &failure) {
        m_failurePath = source;
        m_failure = failure;
        // Once set, this is cleared only by a successful load, not by a later failed one.
        m_keepFile = m_keepFile || userFileExists;
        return false;
    };

    const ReadResult read = readFileBytes(source);
    if (!read.ok)
        return fail({0, read.error});
    TextFormat format;
    const QString text = decodeFile(read.bytes, format);
    TagReadFailure failure;
    if (!list.read(text, &failure))
        return fail(failure);

    m_format = format;
    // The encoding read is kept, but lines are always written back with CR LF. A failed load
    // leaves the earlier format as it was.
    m_format.lineEnd = LineEnd::CrLf;
    m_keepFile = false;
    return true;
}

QString HelperFile::save(const TagList &list)
{
    // A kept file that has since been deleted no longer blocks the write.
    if (m_keepFile && QFileInfo::exists(m_path))
        return QString();
    if (!QDir().mkpath(m_userDataFolder))
        return QStringLiteral("папку «%1» не удалось создать").arg(m_userDataFolder);
    return writeFileAtomically(m_path, encodeText(list.fileText(), m_format));
}

QString HelperFile::failureWhere() const
{
    return m_failure.line > 0 ? QStringLiteral("Строка %1: %2.").arg(m_failure.line).arg(m_failure.reason)
                              : sentence(m_failure.reason);
}

QString HelperFile::loadFailureMessage() const
{
    return QStringLiteral("Не удалось загрузить список тегов из файла\n%1\n\n%2\n\nСписок остался прежним.")
        .arg(m_failurePath, failureWhere());
}

QString HelperFile::loadFailureNote() const
{
    const QString kept = m_keepFile ? QStringLiteral(" Файл останется без изменений.") : QString();
    return QStringLiteral("Список тегов не загружен из файла «%1». %2").arg(m_failurePath, failureWhere()) + kept;
}

QString HelperFile::saveFailureMessage(const QString &reason) const
{
    return QStringLiteral("Не удалось сохранить список тегов в файл\n%1\n\n%2").arg(m_path, sentence(reason));
}

} // namespace quillon
