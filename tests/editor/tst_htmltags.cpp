/*
 * Checks the HTML editing helpers that work from a caret position: the end tag offered after a
 * typed '>', the completion offered after a typed '</', the tag paired with the one under the
 * caret, and which element names are void. Each case marks the caret with a '|' in its text.
 * caretIn turns that into the plain text plus a zero-based line and column, and each test passes
 * those along with a TextLines built from the text. An expected empty string, or a partner line of
 * -1, marks a case where the helper must offer nothing.
 */
#include "HtmlTags.h"

#include <QTest>

using namespace quillon;

namespace {

// The line and column of the caret, marked with | in a text.
struct Caret {
    // The marked text with the '|' taken out.
    QString text;
    int line = 0;
    int column = 0;
};

// Only the first '|' is used, and every row here has exactly one. For example, "a\nbc|d" gives at
// 4 and text "a\nbcd". One newline lies before the caret, so line is 1; the last newline is at 1,
// so column is 4 - 2 = 2.
Caret caretIn(const QString &marked)
{
    const qsizetype at = marked.indexOf(QLatin1Char('|'));
    Caret c;
    c.text = QString(marked).remove(at, 1);
    const QStringView before = QStringView(c.text).left(at);
    c.line = int(before.count(QLatin1Char('\n')));
    // With no newline before the caret, lastIndexOf gives -1, so the column equals the offset
    // itself.
    c.column = int(at - (before.lastIndexOf(QLatin1Char('\n')) + 1));
    return c;
}

} // namespace

class TestHtmlTags : public QObject {
    Q_OBJECT
private slots:
    void endTagAfterTypedBracket_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("endTag");
        // The caret sits just after the typed '>'. The expected end tag keeps the start tag's
        // letters as written (see TD), and an empty string means nothing is offered.
        QTest::newRow("start tag") << "<p>|"
                                   << "</p>";
        QTest::newRow("name as written") << "x <TD>|"
                                         << "</TD>";
        // The '>' inside the single-quoted title must not end the tag; the real closing '>' is the
        // one before the caret.
        QTest::newRow("with attributes") << "<a href=\"x.htm\" title='a>b'>|"
                                         << "</a>";
        QTest::newRow("script tag itself") << "<script>|"
                                           << "</script>";
        QTest::newRow("void br") << "<br>|"
                                 << "";
        QTest::newRow("void IMG") << "<IMG src=a.png>|"
                                  << "";
        QTest::newRow("void input") << "<input type=text>|"
                                    << "";
        QTest::newRow("self-closed") << "<div/>|"
                                     << "";
        QTest::newRow("end tag") << "<p>a</p>|"
                                 << "";
        QTest::newRow("inside a quoted value") << "<a title=\">|"
                                               << "";
        QTest::newRow("inside a comment") << "<!-- <p>|"
                                          << "";
        // The comment opened on the line above still covers the caret, so earlier lines must be
        // taken into account.
        QTest::newRow("inside a comment begun above") << "<!--\n<p>|"
                                                      << "";
        QTest::newRow("after a comment") << "<!-- x -->\n<p>|"
                                         << "</p>";
        QTest::newRow("inside script text") << "<script>\nif (a <b>|"
                                            << "";
        QTest::newRow("inside style text") << "<style>\n<p>|"
                                           << "";
        QTest::newRow("after the script") << "<script>x</script><i>|"
                                          << "</i>";
        QTest::newRow("doctype") << "<!DOCTYPE html>|"
                                 << "";
        QTest::newRow("a lone bracket in text") << "a >|"
                                                << "";
        // Text after the caret counts: when the matching end tag already follows, none is offered.
        QTest::newRow("end tag already there") << "<b>|</b>"
                                               << "";
    }
    void endTagAfterTypedBracket()
    {
        QFETCH(QString, marked);
        const Caret c = caretIn(marked);
        QTEST(endTagForTypedBracket(TextLines(c.text), c.line, c.column), "endTag");
    }

    void slashCompletesTheInnermostOpenElement_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("completion");
        // The expected completion is what follows the typed '</', that is, the name plus '>'.
        QTest::newRow("innermost") << "<div><p>text</|"
                                   << "p>";
        QTest::newRow("after a closed one") << "<div><p>text</p></|"
                                            << "div>";
        QTest::newRow("lines above") << "<table>\n<tr>\n<td>1</td>\n</|"
                                     << "tr>";
        QTest::newRow("skips void and self-closed") << "<ul><br><img src=x><hr/></|"
                                                    << "ul>";
        // The </ul> also ends the li left open inside it, so div is the innermost element still
        // open.
        QTest::newRow("an unclosed li inside a closed ul") << "<div><ul><li>a</ul></|"
                                                           << "div>";
        QTest::newRow("case of the start tag") << "<DIV>x</|"
                                               << "DIV>";
        QTest::newRow("ignores tags in comments") << "<b><!-- <i> --></|"
                                                  << "b>";
        QTest::newRow("ignores tags in script text") << "<p><script>s='<i>'</script></|"
                                                     << "p>";
        QTest::newRow("nothing open") << "<p>a</p></|"
                                      << "";
        QTest::newRow("inside a comment") << "<p><!-- </|"
                                          << "";
        QTest::newRow("inside script text") << "<script>\nx = '</|"
                                            << "";
        // A slash that does not come directly after '<' gives nothing.
        QTest::newRow("not right after <") << "<p>a /|"
                                           << "";
    }
    void slashCompletesTheInnermostOpenElement()
    {
        QFETCH(QString, marked);
        const Caret c = caretIn(marked);
        QTEST(endTagCompletion(TextLines(c.text), c.line, c.column), "completion");
    }

    void matchingTagOfTheOneUnderTheCaret_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("partnerLine");
        QTest::addColumn<int>("partnerStart");
        QTest::addColumn<int>("partnerLength");
        // Columns count from the start of the partner's line. In "<div><p>x</p></div>" the end tag
        // spans 13 to 18, so start is 13 and length is 6.
        QTest::newRow("start to end") << "<|div><p>x</p></div>" << 0 << 13 << 6;
        QTest::newRow("end to start") << "<div><p>x</p></di|v>" << 0 << 0 << 5;
        // Nesting is counted: the inner <div></div> pair is passed over, so the outer start tag
        // pairs with the end tag at 16.
        QTest::newRow("nested same name") << "<|div><div></div></div>" << 0 << 16 << 6;
        QTest::newRow("across lines") << "<ul>\n<li>a</li>\n</u|l>" << 0 << 0 << 4;
        // A caret just before the closing '>' is still inside the start tag, whose end tag </a>
        // starts at 13.
        QTest::newRow("start tag with attributes") << "<a href=\"x\"|>y</a>" << 0 << 13 << 4;
        QTest::newRow("void has no partner") << "<b|r>" << -1 << 0 << 0;
        QTest::newRow("no partner") << "<|p>text" << -1 << 0 << 0;
        QTest::newRow("caret in text") << "<p>te|xt</p>" << -1 << 0 << 0;
        // The </b> at 8 lies inside a comment, so the partner is the one at 16.
        QTest::newRow("commented tags do not count") << "<|b><!-- </b> --></b>" << 0 << 16 << 4;
    }
    void matchingTagOfTheOneUnderTheCaret()
    {
        QFETCH(QString, marked);
        QFETCH(int, partnerLine);
        const Caret c = caretIn(marked);
        const TagPair pair = matchingTag(TextLines(c.text), c.line, c.column);
        // A negative partner line marks rows where neither the tag nor the partner may be valid;
        // the start and length columns are not read then.
        if (partnerLine < 0) {
            QVERIFY(!pair.tag.isValid());
            QVERIFY(!pair.partner.isValid());
            return;
        }
        // The tag found must lie on the caret's own line.
        QCOMPARE(pair.tag.line, c.line);
        QCOMPARE(pair.partner.line, partnerLine);
        QTEST(pair.partner.start, "partnerStart");
        QTEST(pair.partner.length, "partnerLength");
    }

    void voidElements()
    {
        // BR checks that letter case is ignored, and brx below checks that the whole name must
        // match, not a prefix.
        for (const char *name : {"br", "BR", "img", "input", "meta", "link", "hr", "wbr"})
            QVERIFY2(isVoidElement(QString::fromLatin1(name)), name);
        for (const char *name : {"p", "div", "b", "script", "brx"})
            QVERIFY2(!isVoidElement(QString::fromLatin1(name)), name);
    }
};

QTEST_GUILESS_MAIN(TestHtmlTags)
#include "tst_htmltags.moc"
