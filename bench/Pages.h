#pragma once

#include <QByteArray>
#include <QString>

namespace quillon {

struct GeneratedPage {
    QByteArray bytes;
    qsizetype lines = 0;
};

// A windows-1251 page with CR LF line ends, as legacy hand-written pages are,
// declaring its charset, grown to at least the given size: about 43 bytes a line
// of Cyrillic prose, inline markup, a small table, a list, a picture and a link.
GeneratedPage generatePage(qsizetype targetBytes);

// The same page with every line end taken out: one line, as minified pages
// saved from the web or written by tools are.
QByteArray generateOneLinePage(qsizetype targetBytes);

// The page's text as the editor holds it.
QString decodedText(const QByteArray &bytes);

// Peak resident memory growth over a stretch of work: the kernel's high-water
// mark is reset at the start, so earlier benchmarks do not count.
class PeakMemory {
public:
    PeakMemory();
    double growthMiB() const;

private:
    qint64 m_startKiB = 0;
};

// The peak resident memory of a running process since it started.
double peakResidentMiB(qint64 processId);

// The processor time the machine's host has taken from all of its cores
// (steal) since the machine started, in seconds: on a virtual machine a
// stretch of work that lost much of it ran at another speed.
double hostStealSeconds();

} // namespace quillon
