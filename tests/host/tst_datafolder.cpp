/*
 * Checks where programDataFolder looks for the program's data. Each case builds folders and empty
 * files under a temporary root and compares the answer with the expected folder under that root.
 * The rows expect a real Help folder beside the executable to mark a build tree, which wins over
 * an installed layout. Otherwise they expect share/quillon one level up, even when nothing exists
 * there. A file named Help or a lone helper.ini does not count, and a trailing slash on the
 * executable folder changes nothing.
 */
#include "QtHost.h"

#include <QtTest>

using quillon::programDataFolder;

class DataFolderTest : public QObject {
    Q_OBJECT

private slots:
    void dataFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<QString>("expected");

        // Here root/bin/Help exists, so root/bin itself is the data folder.
        QTest::newRow("build tree") << QStringList{"bin/Help"} << QStringList{"bin/helper.ini"} << "bin"
                                    << "bin";
        QTest::newRow("installed") << QStringList{"bin", "share/quillon/Help"}
                                   << QStringList{"share/quillon/helper.ini"} << "bin"
                                   << "share/quillon";
        QTest::newRow("folder given with a slash")
            << QStringList{"bin", "share/quillon/Help"} << QStringList{} << "bin/"
            << "share/quillon";
        QTest::newRow("build tree given with a slash") << QStringList{"bin/Help"} << QStringList{} << "bin/"
                                                       << "bin";
        QTest::newRow("build tree wins over an install beside it")
            << QStringList{"bin/Help", "share/quillon/Help"} << QStringList{} << "bin"
            << "bin";
        QTest::newRow("a file named Help is no help folder")
            << QStringList{"bin", "share/quillon/Help"} << QStringList{"bin/Help"} << "bin"
            << "share/quillon";
        QTest::newRow("a tag list alone is no build tree")
            << QStringList{"bin", "share/quillon/Help"} << QStringList{"bin/helper.ini"} << "bin"
            << "share/quillon";
        QTest::newRow("nothing anywhere: the installed place") << QStringList{"bin"} << QStringList{} << "bin"
                                                               << "share/quillon";
    }

    void dataFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, executableFolder);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir top(root.path());
        for (const QString &folder : folders)
            QVERIFY(top.mkpath(folder));
        for (const QString &name : files) {
            // Opening for writing creates the file empty; QFile closes it when it goes out of
            // scope at the end of each pass.
            QFile file(top.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // For the installed row this compares programDataFolder(root/bin) with root/share/quillon.
        QCOMPARE(programDataFolder(root.path() + '/' + executableFolder), top.filePath(expected));
    }
};

QTEST_MAIN(DataFolderTest)
#include "tst_datafolder.moc"
