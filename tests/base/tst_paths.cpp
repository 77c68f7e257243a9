/*
 * Drives the path helpers from Paths.h through table-driven QTest cases. split_data lists paths
 * with the unquoted path, folder and name that Split should leave, and split checks all three
 * after one call. Further tables check how corrcpath trims trailing slashes and when
 * withPageExtension adds the page extension. Two single cases bound how much of a name Split keeps
 * and tie previewFilePath to what corrcpath gives for the root. Each *_data slot declares columns
 * that its paired slot reads by the same names through QFETCH and QTEST.
 */
#include "Paths.h"

#include <QTest>

using namespace quillon;

// Each x_data and x pair runs once per row of the table. QTEST_APPLESS_MAIN below creates no
// application object, since these helpers need none.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("unquoted");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // Only the last slash splits the path: the folder keeps everything before it, without the
        // slash, and the name gets everything after it.
        QTest::newRow("page in a folder") << "/sites/a.htm"
                                          << "/sites/a.htm"
                                          << "/sites"
                                          << "a.htm";
        QTest::newRow("page at the root") << "/a.htm"
                                          << "/a.htm"
                                          << ""
                                          << "a.htm";
        // With no slash at all, folder and name both come back empty, and the path is left as
        // given.
        QTest::newRow("no slash") << "a.htm"
                                  << "a.htm"
                                  << ""
                                  << "";
        // A leading double quote is taken off together with the last character. The path itself is
        // rewritten in place to the unquoted form before it is split.
        QTest::newRow("quoted") << "\"/s p/a b.htm\""
                                << "/s p/a b.htm"
                                << "/s p"
                                << "a b.htm";
        // The quote rule looks only at the first character. With no closing quote, the final "m"
        // is still cut off.
        QTest::newRow("quote drops last char whatever it is") << "\"/s/a.htm"
                                                              << "/s/a.ht"
                                                              << "/s"
                                                              << "a.ht";
        // A lone quote is both the first and the last character, so removing it leaves an empty
        // path and empty parts.
        QTest::newRow("single quote") << "\""
                                      << ""
                                      << ""
                                      << "";
        // A trailing slash gives an empty name and a folder without that slash.
        QTest::newRow("trailing slash") << "/s/"
                                        << "/s/"
                                        << "/s"
                                        << "";
        QTest::newRow("last slash decides") << "/a/b/c/d.htm"
                                            << "/a/b/c/d.htm"
                                            << "/a/b/c"
                                            << "d.htm";
    }
    void split()
    {
        QFETCH(QString, path);
        // Both outputs start as "stale", so rows expecting empty parts prove that Split clears
        // them instead of leaving them untouched.
        QString folder = QStringLiteral("stale");
        QString name = QStringLiteral("stale");
        // path is an in/out argument: afterwards it is compared with the unquoted column.
        Split(path, folder, name);
        QTEST(path, "unquoted");
        QTEST(folder, "folder");
        QTEST(name, "name");
    }

    void splitKeepsAtMost1000CharactersOfTheName()
    {
        // The 1200 name characters follow a folder prefix, so a size of exactly 1000 shows the cap
        // applies to the name and not to the whole path.
        QString path = QStringLiteral("/f/") + QString(1200, QLatin1Char('n'));
        QString folder, name;
        Split(path, folder, name);
        QCOMPARE(name.size(), 1000);
    }

    void corrcpath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // The root collapses to an empty string; the preview case at the end relies on this to get
        // "/tmp.htm" without a doubled slash.
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("plain") << "/home/u"
                               << "/home/u";
        // Only one trailing slash is removed, so "/home//" keeps the second one.
        QTest::newRow("one slash only") << "/home//"
                                        << "/home/";
        QTest::newRow("empty") << ""
                               << "";
    }
    void corrcpath()
    {
        QFETCH(QString, folder);
        QTEST(quillon::corrcpath(folder), "expected");
    }

    void withPageExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // A name with no dot gains ".htm"; the Cyrillic name shows the rule is not limited to
        // ASCII.
        QTest::newRow("none") << "/s/страница"
                              << "/s/страница.htm";
        // A bare trailing dot counts as no extension, and the dot is not doubled: "страница."
        // becomes "страница.htm".
        QTest::newRow("bare dot") << "/s/страница."
                                  << "/s/страница.htm";
        QTest::newRow("htm") << "/s/a.htm"
                             << "/s/a.htm";
        // Any existing extension is kept, not just .htm.
        QTest::newRow("other") << "/s/a.txt"
                               << "/s/a.txt";
        // Only a dot in the name part counts; the dot in the folder "s.d" is ignored.
        QTest::newRow("dot in the folder only") << "/s.d/a"
                                                << "/s.d/a.htm";
        // A leading dot alone is not an extension, so ".page" still gains ".htm".
        QTest::newRow("hidden name") << "/s/.page"
                                     << "/s/.page.htm";
        // With an empty name, nothing is appended.
        QTest::newRow("no name") << "/s/"
                                 << "/s/";
    }
    void withPageExtension()
    {
        QFETCH(QString, path);
        QTEST(quillon::withPageExtension(path), "expected");
    }

    void previewFileAtTheRootIsTheRootsTmp()
    {
        // corrcpath turns "/" into "", so previewFilePath has to supply the slash itself to give
        // "/tmp.htm".
        QCOMPARE(previewFilePath(quillon::corrcpath(QStringLiteral("/"))), QStringLiteral("/tmp.htm"));
    }
};

QTEST_APPLESS_MAIN(TestPaths)
#include "tst_paths.moc"
