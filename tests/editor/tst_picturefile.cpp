/*
 * Tests PictureFileWarning and PictureStartFolder against a temporary tree that initTestCase
 * builds once: an album folder holding a bitmap, an owner-write-only file and a link to a file
 * that is never made, with the working folder set inside the album. Before every data row, init
 * makes a fresh home and points HOME and XDG_CONFIG_HOME into it. startFolder can then write its
 * own user-dirs.dirs and folders without one row's files reaching another's.
 */
#include "editor/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Under a temporary home of its own, so that nothing depends on the machine's folders.
class TestPictureFile : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    // Set by init for the running row and read by startFolder to build the expected folder.
    QString home_;

    // Maps a root-relative name to its path inside the temporary tree, which is removed when root_
    // is destroyed.
    QString At(const QString& name) const { return root_.filePath(name); }
    // Writes two bytes so the file exists with content; a failed QVERIFY here is recorded but only
    // returns from Touch.
    static void Touch(const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BM");
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        QVERIFY(QDir(root_.path()).mkpath("album"));
        Touch(At("album/me.bmp"));
        Touch(At("locked.jpg"));
        // Only the owner-write bit is left, so this is an existing regular file that cannot be
        // opened for reading, which the "unreadable" row needs.
        QVERIFY(QFile::setPermissions(At("locked.jpg"), QFileDevice::WriteOwner));
        // The link's target album/gone.png is never created, so dangling.png exists as a link but
        // resolves to nothing.
        QVERIFY(QFile::link(At("album/gone.png"), At("dangling.png")));
        // Makes the "relative, from the working folder" row's me.bmp resolve to album/me.bmp.
        QVERIFY(QDir::setCurrent(At("album")));
    }

    void init() {
        // A fresh home for every case; its config folder holds no user-dirs.dirs unless
        // the case writes one.
        home_ = At(QString("home-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        // mkpath makes the home and its .config together; both environment variables below point
        // into this row's home.
        QVERIFY(QDir().mkpath(home_ + "/.config"));
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + "/.config").toUtf8());
    }

    void warning_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("inRoot"); // else taken as typed, from the working folder
        QTest::addColumn<QString>("warning");
        const QString missing = "The picture file does not exist.";
        QTest::newRow("no picture") << "" << false << "";
        QTest::newRow("a file") << "album/me.bmp" << true << "";
        QTest::newRow("relative, from the working folder") << "me.bmp" << false << "";
        QTest::newRow("missing") << "album/you.bmp" << true << missing;
        QTest::newRow("missing folder") << "nowhere/me.bmp" << true << missing;
        // A single space is taken as a relative file name, not trimmed to empty, so it is reported
        // missing.
        QTest::newRow("a blank is a name") << " " << false << missing;
        QTest::newRow("dangling link") << "dangling.png" << true << missing;
        QTest::newRow("a folder") << "album" << true << "The picture is not a file.";
        QTest::newRow("unreadable") << "locked.jpg" << true << "The picture file cannot be read.";
    }
    void warning() {
        QFETCH(QString, picture);
        QFETCH(bool, inRoot);
        QFETCH(QString, warning);
        // Root ignores the permission bits, so the read would succeed and the expected warning
        // could not appear.
        if (QTest::currentDataTag() == QByteArray("unreadable") && ::geteuid() == 0)
            QSKIP("permissions do not bind root");
        // Rows with inRoot false, including the empty one, pass the text as typed.
        QCOMPARE(PictureFileWarning(inRoot ? At(picture) : picture), warning);
    }

    void startFolder_data() {
        QTest::addColumn<QString>("picture");    // in the root, or empty
        QTest::addColumn<QString>("userDirs");   // XDG_PICTURES_DIR, or empty for none
        QTest::addColumn<QString>("homeFolder"); // made in the home folder, or empty
        QTest::addColumn<QString>("expected");   // "album" in the root, else in the home
        QTest::newRow("the picture's folder") << "album/me.bmp"
                                              << ""
                                              << "Pictures"
                                              << "album";
        // The file need not exist: its folder is enough to be chosen.
        QTest::newRow("its folder, the file gone") << "album/gone.bmp"
                                                   << ""
                                                   << "Pictures"
                                                   << "album";
        QTest::newRow("folder gone: pictures") << "nowhere/me.bmp"
                                               << ""
                                               << "Pictures"
                                               << "Pictures";
        QTest::newRow("no picture: pictures") << ""
                                              << ""
                                              << "Pictures"
                                              << "Pictures";
        // With neither the picture's folder nor a Pictures folder, the home itself is expected.
        QTest::newRow("no pictures folder: home") << ""
                                                  << ""
                                                  << ""
                                                  << "";
        QTest::newRow("the user's own pictures folder") << ""
                                                        << "$HOME/Photos"
                                                        << "Photos"
                                                        << "Photos";
        // The configured Photos folder is absent, and the existing Pictures folder is not used in
        // its place; the home is expected instead.
        QTest::newRow("own pictures folder missing: home") << ""
                                                           << "$HOME/Photos"
                                                           << "Pictures"
                                                           << "";
    }
    void startFolder() {
        QFETCH(QString, picture);
        QFETCH(QString, userDirs);
        QFETCH(QString, homeFolder);
        QFETCH(QString, expected);
        // The line keeps the literal $HOME text; the expected result under home_ means it stands
        // for this row's home.
        if (!userDirs.isEmpty()) {
            QFile dirs(home_ + "/.config/user-dirs.dirs");
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_PICTURES_DIR=\"" + userDirs.toUtf8() + "\"\n");
        }
        if (!homeFolder.isEmpty())
            QVERIFY(QDir(home_).mkpath(homeFolder));
        // For example, "album" gives root/album, "" gives home_, and "Photos" gives home_/Photos.
        const QString folder = expected == "album"  ? At("album")
                               : expected.isEmpty() ? home_
                                                    : home_ + '/' + expected;
        QCOMPARE(PictureStartFolder(picture.isEmpty() ? picture : At(picture)), folder);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
