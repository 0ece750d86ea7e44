/*
 * Tests the free functions in controls/LinkAddress.h. LinkUrl turns a typed link target into a
 * URL, and LinkPreflightError reports a missing local file or folder before anything is opened.
 * OpenErrorText gives the message for each error code. The data-driven rows pair an input with the
 * exact expected output, so blanks and line breaks inside the texts are part of the check. One
 * test changes the process's working folder, and CurrentDir puts it back when that test returns.
 */
#include "controls/LinkAddress.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Works in another folder for one test and returns.
struct CurrentDir {
    // The old folder is saved in the initialiser, before setCurrent runs, so the destructor can
    // restore it even when a QVERIFY returns early.
    explicit CurrentDir(const QString& path) : previous(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    ~CurrentDir() { QDir::setCurrent(previous); }
    QString previous;
};

} // namespace

class TestLinkAddress : public QObject {
    Q_OBJECT

private slots:
    void mapsTargetsToUrls_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("url");
        QTest::newRow("web address") << "https://example.org/a?b=c"
                                     << "https://example.org/a?b=c";
        QTest::newRow("plain http") << "http://example.org"
                                    << "http://example.org";
        QTest::newRow("www without scheme") << "www.example.org/x"
                                            << "https://www.example.org/x";
        QTest::newRow("upper-case www") << "WWW.Example.org"
                                        << "https://www.example.org";
        QTest::newRow("bare host with path") << "example.org/page"
                                             << "https://example.org/page";
        QTest::newRow("mail address") << "ann@example.org"
                                      << "mailto:ann@example.org";
        QTest::newRow("mailto kept") << "mailto:ann@example.org"
                                     << "mailto:ann@example.org";
        QTest::newRow("surrounding blanks") << "  www.example.org "
                                            << "https://www.example.org";
        // A path starting with "/" becomes a file URL even though no such file exists.
        QTest::newRow("absolute path") << "/no/such/file.htm"
                                       << "file:///no/such/file.htm";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("words") << "not a link"
                               << "";
    }
    void mapsTargetsToUrls() {
        QFETCH(QString, target);
        QFETCH(QString, url);
        const QUrl result = controls::LinkUrl(target);
        if (url.isEmpty())
            QVERIFY2(!result.isValid(), qPrintable(result.toString()));
        else
            QCOMPARE(result.toString(), url);
    }

    void existingRelativePathIsAFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // inDir is made after dir, so it is destroyed first and the working folder is restored
        // before the temporary folder is removed.
        const CurrentDir inDir(dir.path());
        QFile file(QStringLiteral("card.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // "card.html" is relative, so it resolves only because the working folder is dir, and the
        // URL must carry the absolute path.
        const QUrl url = controls::LinkUrl(QStringLiteral("card.html"));
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), QDir(dir.path()).absoluteFilePath(QStringLiteral("card.html")));
    }

    void preflightNamesWhatIsMissing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString present = dir.filePath(QStringLiteral("here.htm"));
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // A web address gives an empty text with no check, as does a file that exists.
        QCOMPARE(controls::LinkPreflightError(QUrl::fromLocalFile(present)), QString());
        QCOMPARE(controls::LinkPreflightError(QUrl(QStringLiteral("https://example.org"))),
                 QString());
        // "gone.htm" lies in an existing folder, so only the file is missing; "no/gone.htm" also
        // lacks its folder and gets the path-not-found text instead.
        QCOMPARE(controls::LinkPreflightError(QUrl::fromLocalFile(dir.filePath("gone.htm"))),
                 controls::OpenErrorText(controls::kFileNotFound));
        QCOMPARE(controls::LinkPreflightError(QUrl::fromLocalFile(dir.filePath("no/gone.htm"))),
                 controls::OpenErrorText(controls::kPathNotFound));
        // An empty QUrl must give some text, whatever it says.
        QVERIFY(!controls::LinkPreflightError(QUrl()).isEmpty());
    }

    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "The operating system is out\nof memory or resources.";
        QTest::newRow("2") << 2 << "The specified file was not found.";
        QTest::newRow("5") << 5 << "The operating system denied\naccess to the specified file.";
        // The trailing space after "occurred." is part of the expected text.
        QTest::newRow("26") << 26 << "A sharing violation occurred. ";
        QTest::newRow("31") << 31
                            << "There is no application associated\nwith the given filename "
                               "extension.";
        QTest::newRow("32") << 32 << "The specified dynamic-link library was not found.";
        // Codes outside the table, here 42 and -1, are written into the generic text.
        QTest::newRow("unknown") << 42 << "Unknown Error (42) occurred.";
        QTest::newRow("negative") << -1 << "Unknown Error (-1) occurred.";
    }
    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(controls::OpenErrorText(code), text);
    }
};

QTEST_MAIN(TestLinkAddress)
#include "tst_linkaddress.moc"
