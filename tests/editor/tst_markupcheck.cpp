/*
 * Checks the markup checker. checkMarkup, and its parts markupProblems and fileProblems, take a
 * page's text, a PageMap built from that same text, a site folder and the text's encoding. They
 * return problems in text order, each with a kind, a start and end offset and a Russian message.
 * initTestCase fills a temporary site folder with empty files, so file references are judged only
 * by whether a name exists and in what letter case. Other tests cover problemNear for stepping
 * between problems, the text kept for each kind, stopping a long check early, and
 * MarkupCheckRunner, which rechecks after text changes and reports through its checked signal.
 */
#include "MarkupCheck.h"
#include "MarkupCheckRunner.h"
#include "support/BuilderWithTextAtHand.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillon;

namespace {

// One problem expected: its kind and the text it starts at.
struct Expected {
    // Compared with the kind of the problem at the same position in the result.
    MarkupProblem::Kind kind;
    // The page text must start with this at the problem's start offset.
    QString at;
};
using ExpectedList = QList<Expected>;

QString page(const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Проба</title></head>\n"
                          "<body>\n")
           + body + QStringLiteral("\n</body></html>\n");
}

// Lists each problem as kind@start, the twelve characters from its start, and its message; this is
// used only to explain a failed check.
QString describe(const QList<MarkupProblem> &problems, const QString &text)
{
    QStringList out;
    for (const MarkupProblem &p : problems)
        out << QStringLiteral("%1@%2 «%3» %4").arg(int(p.kind)).arg(p.start).arg(text.mid(p.start, 12), p.message);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Lets ExpectedList serve as a QTest data column.
Q_DECLARE_METATYPE(ExpectedList)

class TestMarkupCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_site;

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isValid());
        QVERIFY(QDir(m_site.path()).mkpath(QStringLiteral("pics")));
        // Only the names matter, since each file is created empty. Map%1 and 100% hold per cent
        // signs that look like message placeholders and escapes.
        for (const QString &name :
             {QStringLiteral("logo.png"), QStringLiteral("pics/Photo.JPG"), QStringLiteral("about.htm"),
              QStringLiteral("pics/Map%1.PNG"), QStringLiteral("pics/100%.png")}) {
            QFile file(m_site.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void brokenPages_data()
    {
        using K = MarkupProblem;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<ExpectedList>("expected");
        const QByteArray utf8 = "UTF-8";
        // None of these may be reported: li and td left open for the next one to close, an
        // unquoted src, the bare ismap, a #fragment on an existing page, an outside http link
        // whose name is absent from the folder, and a #top that matches an id.
        QTest::newRow("clean page") << page(
            QStringLiteral("<p id=\"top\">Текст &amp; <b>жирный</b><br>\n<img src=\"logo.png\" alt=\"Логотип\">"
                           "<img src=pics/Photo.JPG alt=\"\" ismap>\n<a href=\"about.htm#x\">о нас</a> "
                           "<a href=\"http://example.org/Нет.htm\">там</a> <a href=\"#top\">вверх</a>\n"
                           "<ul><li>раз<li>два</ul><table><tr><td>1<td>2</table><p>конец"))
                                    << utf8 << ExpectedList{};
        // Problems come in text order. The paragraph is reported closed at <div>, and the later
        // </p> is then reported on its own as an empty paragraph.
        QTest::newRow("div inside p") << page(QStringLiteral("<p>Текст<div>блок</div></p>")) << utf8
                                      << ExpectedList{{K::ParagraphClosed, QStringLiteral("<div>")},
                                                      {K::EmptyParagraph, QStringLiteral("</p>")}};
        QTest::newRow("text in a table outside cells")
            << page(QStringLiteral("<table>лишний текст<tr><td>1</td></tr></table>")) << utf8
            << ExpectedList{{K::TextOutOfTable, QStringLiteral("лишний")}};
        QTest::newRow("element in a table outside cells")
            << page(QStringLiteral("<table><tr><div>блок</div><td>1</td></tr></table>")) << utf8
            << ExpectedList{{K::ElementOutOfTable, QStringLiteral("<div>")}};
        QTest::newRow("unclosed element") << page(QStringLiteral("<div><span>текст</div>")) << utf8
                                          << ExpectedList{{K::Unclosed, QStringLiteral("<span>")}};
        // With no later end tag at all, the div is reported at its start tag.
        QTest::newRow("unclosed at the end") << QStringLiteral("<!DOCTYPE html>\n<title>t</title><div>текст\n") << utf8
                                             << ExpectedList{{K::Unclosed, QStringLiteral("<div>")}};
        QTest::newRow("stray end tag") << page(QStringLiteral("<p>текст</span></p>")) << utf8
                                       << ExpectedList{{K::StrayEndTag, QStringLiteral("</span>")}};
        QTest::newRow("unquoted value with a space")
            << page(QStringLiteral("<img src=logo.png alt=мой рисунок>")) << utf8
            << ExpectedList{{K::UnquotedSplit, QStringLiteral("alt=")}};
        QTest::newRow("missing picture") << page(QStringLiteral("<img src=\"nothere.png\" alt=\"\">")) << utf8
                                         << ExpectedList{{K::MissingFile, QStringLiteral("src=")}};
        QTest::newRow("missing page in a folder")
            << page(QStringLiteral("<a href=\"pics/list%20of.htm?x=1\">список</a>")) << utf8
            << ExpectedList{{K::MissingFile, QStringLiteral("href=")}};
        // PICS/photo.jpg differs only in letter case from pics/Photo.JPG, so it is reported as
        // WrongCase, not MissingFile.
        QTest::newRow("letter case") << page(QStringLiteral("<img src=\"PICS/photo.jpg\" alt=\"\">")) << utf8
                                     << ExpectedList{{K::WrongCase, QStringLiteral("src=")}};
        // Both the bare % and its %25 escape lead to the existing pics/100%.png, so nothing is
        // reported.
        QTest::newRow("per cent sign that starts no escape")
            << page(QStringLiteral("<img src=\"pics/100%.png\" alt=\"\"><img src=\"pics/100%25.png\" alt=\"\">"))
            << utf8 << ExpectedList{};
        // The page declares windows-1251 while the text is checked as UTF-8.
        QTest::newRow("mismatched charset")
            << QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"windows-1251\"><title>t</title></head>"
                              "<body><p>текст</body></html>")
            << utf8 << ExpectedList{{K::CharsetMismatch, QStringLiteral("charset=")}};
        // cp1251 is taken as another name for windows-1251, so with that encoding no mismatch is
        // reported.
        QTest::newRow("charset by another name")
            << QStringLiteral("<!DOCTYPE html>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                              "charset=cp1251\"><title>t</title><p>текст")
            << QByteArray("windows-1251") << ExpectedList{};
        // Only the second use of the id is reported.
        QTest::newRow("duplicate id") << page(QStringLiteral("<p id=\"a\">1</p>\n<p id=\"a\">2</p>")) << utf8
                                      << ExpectedList{{K::DuplicateId, QStringLiteral("id=\"a\">2")}};
        QTest::newRow("picture without alt") << page(QStringLiteral("<img src=\"logo.png\">")) << utf8
                                             << ExpectedList{{K::MissingAlt, QStringLiteral("<img")}};
        QTest::newRow("character reference") << page(QStringLiteral("<p>a&nbsp b</p>")) << utf8
                                             << ExpectedList{{K::CharacterReference, QStringLiteral("&nbsp")}};
        QTest::newRow("duplicate attribute") << page(QStringLiteral("<p class=\"a\" class=\"b\">x</p>")) << utf8
                                             << ExpectedList{{K::DuplicateAttribute, QStringLiteral("class=\"b\"")}};
        QTest::newRow("self-closing div") << page(QStringLiteral("<div/>текст</div>")) << utf8
                                          << ExpectedList{{K::SelfClosing, QStringLiteral("<div/>")}};
        QTest::newRow("no document type")
            << QStringLiteral("<html><head><title>t</title></head><body><p>x</p></body></html>") << utf8
            << ExpectedList{{K::Doctype, QStringLiteral("<html>")}};
        QTest::newRow("unclosed comment") << page(QStringLiteral("<p>x</p><!-- забыт конец")) << utf8
                                          << ExpectedList{{K::UnfinishedAtEnd, QStringLiteral("<!--")}};
        // Nothing else is told of such a page: it is not parsed.
        QTest::newRow("nested too deep") << page(QStringLiteral("<p>a&nbsp b</p>")
                                                 + QStringLiteral("<div>").repeated(510)
                                                 + QStringLiteral("<div class=deep>"))
                                         << utf8 << ExpectedList{{K::TooDeep, QStringLiteral("<div class=deep>")}};
        // As in the row above, the &nbsp and the thousand repeated data-x attributes, which would
        // otherwise be duplicate attributes, go unreported. Only TooManyAttributes is reported, at
        // the start of the tag.
        QTest::newRow("tag with too many attributes")
            << page(QStringLiteral("<p>a&nbsp b</p><img alt=\"\"") + QStringLiteral(" data-x=1").repeated(1000) + ">")
            << utf8 << ExpectedList{{K::TooManyAttributes, QStringLiteral("<img alt")}};
    }
    void brokenPages()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoding);
        QFETCH(ExpectedList, expected);
        // The map must be built from the same text that is checked.
        const PageMap map(text);
        const QList<MarkupProblem> problems = checkMarkup(text, map, m_site.path(), encoding);
        const QString found = describe(problems, text);
        // The counts are compared first, then kinds and start texts pair by pair, so an extra or
        // reordered problem fails.
        QCOMPARE(problems.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(problems[i].kind == expected[i].kind, qPrintable(found));
            QVERIFY2(text.mid(problems[i].start).startsWith(expected[i].at), qPrintable(found));
            // Each range is non-empty and ends inside the text.
            QVERIFY(problems[i].end > problems[i].start && problems[i].end <= text.size());
            // Every name is filled in: no placeholder reaches the user.
            QVERIFY2(!problems[i].message.contains(QLatin1Char('%')), qPrintable(problems[i].message));
        }
    }

    void messagesTellWhatTheBrowserDid()
    {
        // The img names pics/photo.JPG, which exists only as pics/Photo.JPG, and it has no alt.
        const QString text = page(QStringLiteral("<p>Текст<div>блок</div></p>\n<img src=\"pics/photo.JPG\">"));
        const PageMap map(text);
        const QList<MarkupProblem> problems = checkMarkup(text, map, m_site.path(), "UTF-8");
        // At least three, because only some of the problems are looked at here.
        QVERIFY(problems.size() >= 3);
        QVERIFY2(problems[0].message.startsWith(QStringLiteral("Абзац закрыт перед <div>")),
                 qPrintable(problems[0].message));
        // The paragraph the browser closed is the element shown in the preview.
        QVERIFY(problems[0].hasElement);
        // pathAt on the paragraph's own text gives the path of the p element that was closed.
        QCOMPARE(problems[0].element, map.pathAt(text.indexOf(QStringLiteral("Текст"))));
        const auto wrongCase = std::find_if(problems.begin(), problems.end(),
                                            [](const MarkupProblem &p) { return p.kind == MarkupProblem::WrongCase; });
        QVERIFY(wrongCase != problems.end());
        // The message quotes the name as it is on disk.
        QVERIFY2(wrongCase->message.contains(QStringLiteral("«pics/Photo.JPG»")), qPrintable(wrongCase->message));
    }

    // Names from the page are told as written, even those that look like the
    // message's own places for names.
    void namesFromThePageStayAsWritten_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // A message filled in with one arg after another would replace the %2 or %1 taken from the
        // page; the expected texts keep them.
        QTest::newRow("unclosed element") << QStringLiteral("<div><x%2>текст</div>") << int(MarkupProblem::Unclosed)
                                          << QStringLiteral("<x%2> не закрыт: браузер закрыл его перед </div>.");
        QTest::newRow("duplicate id") << QStringLiteral("<p id=\"a%2\">1</p><p id=\"a%2\">2</p>")
                                      << int(MarkupProblem::DuplicateId)
                                      << QStringLiteral("id «a%2» уже есть на странице (строка 4)");
        // Matches pics/Map%1.PNG, made in initTestCase.
        QTest::newRow("file in another letter case")
            << QStringLiteral("<img alt=\"\" src=\"pics/map%1.png\">") << int(MarkupProblem::WrongCase)
            << QStringLiteral("Файл «pics/map%1.png» есть только как «pics/Map%1.PNG»");
    }
    void namesFromThePageStayAsWritten()
    {
        QFETCH(QString, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const QString text = page(body);
        const QList<MarkupProblem> problems = checkMarkup(text, PageMap(text), m_site.path(), "UTF-8");
        const auto found =
            std::find_if(problems.begin(), problems.end(), [kind](const MarkupProblem &p) { return p.kind == kind; });
        QVERIFY2(found != problems.end(), qPrintable(describe(problems, text)));
        QVERIFY2(found->message.startsWith(message), qPrintable(found->message));
    }

    // Each duplicate names the line of the id's first element.
    void duplicateIdsNameTheFirstOnesLine()
    {
        const QString text = page(QStringLiteral(
            "<p id=\"a\">1</p>\n\n<p id=\"a\">2</p>\n<p\nid=\"b\">3</p><p id=\"b\">4 <i id=\"a\">5</i></p>"));
        QStringList messages;
        // markupProblems alone, without the file check, is enough for ids.
        for (const MarkupProblem &p : markupProblems(text, PageMap(text), "UTF-8")) {
            if (p.kind == MarkupProblem::DuplicateId)
                messages << p.message;
        }
        QCOMPARE(messages,
                 QStringList({QStringLiteral("id «a» уже есть на странице (строка 4): у каждого элемента свой id."),
                              QStringLiteral("id «b» уже есть на странице (строка 8): у каждого элемента свой id."),
                              QStringLiteral("id «a» уже есть на странице (строка 4): у каждого элемента свой id.")}));
    }

    void everyKindHasItsOwnRussianText()
    {
        QSet<QString> texts;
        // Kinds run from 0 to KindCount - 1. Each needs non-empty text with Cyrillic letters, and
        // the final set size shows that no two kinds share a text.
        for (int kind = 0; kind < MarkupProblem::KindCount; ++kind) {
            const QString text = problemText(MarkupProblem::Kind(kind));
            QVERIFY(!text.isEmpty());
            QVERIFY(text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]"))));
            texts.insert(text);
        }
        QCOMPARE(texts.size(), int(MarkupProblem::KindCount));
    }

    void nextAndPrevious_data()
    {
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("index");
        // With problems at 10, 20 and 30, forward picks the first start strictly after the caret,
        // so 10 gives index 1 and 50 wraps to 0. Backward picks the last start strictly before the
        // caret, so 20 gives 0 and 3 wraps to the last index, 2.
        QTest::newRow("before the first") << qsizetype(0) << true << 0;
        QTest::newRow("on one goes past it") << qsizetype(10) << true << 1;
        QTest::newRow("after the last wraps") << qsizetype(50) << true << 0;
        QTest::newRow("back from the middle") << qsizetype(15) << false << 0;
        QTest::newRow("back from one goes before it") << qsizetype(20) << false << 0;
        QTest::newRow("back before the first wraps") << qsizetype(3) << false << 2;
    }
    void nextAndPrevious()
    {
        QFETCH(qsizetype, caret);
        QFETCH(bool, forward);
        QFETCH(int, index);
        QCOMPARE(problemNear({10, 20, 30}, caret, forward), index);
        // With no problems, either direction gives -1.
        QCOMPARE(problemNear({}, caret, forward), -1);
    }

    void staleResultIsDropped()
    {
        QString text = page(QStringLiteral("<img src=\"logo.png\">"));
        // text is reassigned below before each builder.textChanged(), so the builder is expected
        // to read it afresh.
        BuilderWithTextAtHand builder(text);
        MarkupCheckRunner runner(builder, [this] { return CheckPlace{m_site.path(), TextFormat{"UTF-8"}}; });
        QSignalSpy checked(&runner, &MarkupCheckRunner::checked);
        // The builder is told first; checkNow then starts the check without waiting.
        builder.textChanged();
        runner.checkNow();
        // Waits for a checked signal whose second argument is true. Its first argument is the
        // problem list, here only the img's missing alt.
        QTRY_VERIFY(!checked.isEmpty() && checked.last().at(1).toBool());
        QCOMPARE(checked.last().at(0).value<QList<MarkupProblem>>().size(), 1);

        // A check of the next text is under way when the text changes again: only the last one counts.
        checked.clear();
        text = page(QStringLiteral("<p id=a>1</p><p id=a>2</p><p id=a>3</p>"));
        builder.textChanged();
        // This check of the three duplicate ids is still under way when the text changes to a
        // clean page.
        runner.checkNow();
        text = page(QStringLiteral("<p>все хорошо</p>"));
        builder.textChanged();
        // runner.textChanged starts the pause timer, and checkNow then runs the check at once.
        runner.textChanged();
        QVERIFY(runner.pause().isActive());
        runner.checkNow();
        QTRY_VERIFY(!checked.isEmpty() && checked.last().at(1).toBool());
        // No signal may carry the duplicate-id problems of the dropped check.
        for (const QList<QVariant> &signal : checked)
            QVERIFY2(signal.at(0).value<QList<MarkupProblem>>().isEmpty(),
                     qPrintable(describe(signal.at(0).value<QList<MarkupProblem>>(), text)));
    }

    // A check of a long page that is told to stop goes no further than the
    // next few thousand nodes.
    void aCheckToldToStopStopsSoon_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("files");
        QTest::newRow("the same id again and again") << "<p id=a>x</p>" << false;
        QTest::newRow("missing pictures") << "<img src=\"nowhere.png\" alt=x>" << true;
    }
    void aCheckToldToStopStopsSoon()
    {
        QFETCH(QString, element);
        QFETCH(bool, files);
        // Twenty thousand copies give 19999 duplicate ids, or 20000 missing pictures, when nothing
        // stops the check.
        const QString text = page(element.repeated(20000));
        const PageMap map(text);
        auto check = [&](const StopCheck &stop) {
            return files ? fileProblems(map, m_site.path(), stop) : markupProblems(text, map, "UTF-8", stop);
        };
        // An empty StopCheck lets the whole page be checked, which gives the full count.
        const qsizetype all = check({}).size();
        QVERIFY(all >= 19999);
        int asked = 0;
        // The stop callback answers no once and yes the second time. Exactly two asks means the
        // check polls more than once and asks no more after a yes. Fewer than half the problems
        // means it stopped well before the end.
        const qsizetype found = check([&asked] { return ++asked > 1; }).size();
        QCOMPARE(asked, 2);
        QVERIFY2(found < all / 2, qPrintable(QStringLiteral("%1 of %2 found").arg(found).arg(all)));
    }

    void switchedOffChecksNothing()
    {
        QString text = page(QStringLiteral("<img src=\"logo.png\">"));
        BuilderWithTextAtHand builder(text);
        MarkupCheckRunner runner(builder, [this] { return CheckPlace{m_site.path(), TextFormat{"UTF-8"}}; });
        QSignalSpy checked(&runner, &MarkupCheckRunner::checked);
        // While switched off, a text change must not start the pause.
        runner.setEnabled(false);
        builder.textChanged();
        runner.textChanged();
        QVERIFY(!runner.pause().isActive());
        QSignalSpy built(&builder, &PageMapBuilder::built);
        // The page map is still built. processEvents lets any queued reaction to it run before the
        // spy is read.
        QVERIFY(built.wait());
        QCoreApplication::processEvents();
        QVERIFY(checked.isEmpty());
        // Switching back on checks the current text without a further change.
        runner.setEnabled(true);
        QTRY_VERIFY(!checked.isEmpty() && checked.last().at(1).toBool());
    }
};

QTEST_GUILESS_MAIN(TestMarkupCheck)
#include "tst_markupcheck.moc"
