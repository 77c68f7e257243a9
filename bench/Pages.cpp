#include "Pages.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <unistd.h>

namespace quillon {

namespace {

// A field of the kernel's status of a process ("self": this one).
qint64 procStatusKiB(const char *field, const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// One screenful of a typical hand-written page: Cyrillic prose, inline markup,
// a small table, a list, a picture, a link and a blank line; about 43 bytes a
// line in windows-1251.
const char *const kPageLines[] = {
    "<h2>Глава %1. Путь на север</h2>",
    "<p>Утром мы вышли из деревни и пошли к реке.",
    "Дорога шла через <b>старый лес</b>, где росли ели.",
    "<a href=\"glava%1.htm\">Дальше</a> &mdash; <i>продолжение</i></p>",
    "<table border=\"1\"><tr><td>День</td><td>Путь, км</td></tr>",
    "<tr><td>Понедельник</td><td>24</td></tr></table>",
    "<ul><li>Палатка</li><li>Котелок</li></ul>",
    "<p><img src=\"pic/les.jpg\" width=\"320\" alt=\"Лес\"></p>",
    "<font color=\"#336699\">Вечером пели песни.</font><br>",
    "<hr>",
    "",
};

} // namespace

GeneratedPage generatePage(qsizetype targetBytes)
{
    QString text = QStringLiteral(
        "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"
        "<title>Дневник похода</title>\n</head>\n<body>\n");
    qsizetype lines = 6;
    const qsizetype closingSize = 20;
    text.reserve(targetBytes + 1024);
    for (int chapter = 1; text.size() + lines + closingSize < targetBytes; ++chapter) {
        const QString number = QString::number(chapter);
        for (const char *line : kPageLines) {
            text += QString::fromUtf8(line).replace(QLatin1String("%1"), number);
            text += QLatin1Char('\n');
            ++lines;
        }
    }
    text += QStringLiteral("</body>\n</html>\n");
    lines += 2;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder encoder("windows-1251");
    return {encoder.encode(text), lines};
}

QByteArray generateOneLinePage(qsizetype targetBytes)
{
    return generatePage(targetBytes).bytes.replace("\r\n", "");
}

QString decodedText(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

PeakMemory::PeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    m_startKiB = procStatusKiB("VmRSS");
}

double PeakMemory::growthMiB() const
{
    return (procStatusKiB("VmHWM") - m_startKiB) / 1024.0;
}

double peakResidentMiB(qint64 processId)
{
    return procStatusKiB("VmHWM", QString::number(processId)) / 1024.0;
}

double hostStealSeconds()
{
    // The first line of /proc/stat: "cpu", then user, nice, system, idle,
    // iowait, irq, softirq and steal, in clock ticks.
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    return fields.size() > 8 ? fields[8].toDouble() / double(sysconf(_SC_CLK_TCK)) : 0;
}

} // namespace quillon
