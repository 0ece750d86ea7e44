/*
 * Checks how a record of post fields is written as one line of text and read back. Each field, in
 * enum order, becomes a caret, its text, a caret and a blank, and a caret inside a text is written
 * twice. The helpers in the anonymous namespace build records and the hand-written plain line, and
 * the tests pass them through JoinPostFields, ParsePostFields, PostText and IsNoData. The file
 * cases write into, and then clean up, the real folder that PostFileFolder names.
 */
#include "note/NoteText.h"
#include "note/PostFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using note::CPostFields;
using note::PostField;
// Registers PostField with Qt's meta-type system, so it can be a QTest::addColumn type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(note::PostField)

namespace {

// Fields numbered by their place: "f1" to "f20", or the given texts in order.
CPostFields Numbered() {
    CPostFields fields;
    for (int i = 0; i < note::kPostFieldCount; ++i)
        fields.Set(PostField(i), QStringLiteral("f%1").arg(i + 1));
    return fields;
}

// Fields that are not named keep what a default record holds; aCaretIsWrittenTwice expects those
// to come out empty.
CPostFields With(std::initializer_list<std::pair<PostField, QString>> texts) {
    CPostFields fields;
    for (const auto& [field, text] : texts)
        fields.Set(field, text);
    return fields;
}

// The plain format, written out by hand: caret, text, caret, blank for each field.
QString Plain(const QStringList& texts) {
    QString line;
    for (const QString& text : texts)
        line += QStringLiteral("^%1^ ").arg(text);
    return line;
}

// Turning the record into a list lets QCOMPARE print the whole record, field by field, when a
// check fails.
QStringList Texts(const CPostFields& fields) {
    QStringList texts;
    for (int i = 0; i < note::kPostFieldCount; ++i)
        texts << fields.Get(PostField(i));
    return texts;
}

} // namespace

class TestPostFields : public QObject {
    Q_OBJECT

private slots:
    void fieldsTravelThereAndBack_data() {
        QTest::addColumn<PostField>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << PostField::CompanyName << QStringLiteral("Navy");
        QTest::newRow("empty") << PostField::Note << QString();
        QTest::newRow("blanks") << PostField::FullName << QStringLiteral(" ");
        QTest::newRow("caret inside") << PostField::Note << QStringLiteral("2^10 bytes");
        QTest::newRow("caret alone") << PostField::Note << QStringLiteral("^");
        QTest::newRow("carets at both ends") << PostField::Homepage << QStringLiteral("^x^");
        QTest::newRow("caret and blank") << PostField::CityLine << QStringLiteral("a^ ^^ b");
        QTest::newRow("caret in the last field") << PostField::MobileLabel << QStringLiteral("M^");
        QTest::newRow("line breaks") << PostField::Note << QStringLiteral("one\ntwo\n\nthree");
        QTest::newRow("non-ASCII")
            << PostField::StreetAddress << QString::fromUtf8("Straße 5, Łódź, 東京 ✓");
        QTest::newRow("quotes") << PostField::Note << QStringLiteral("\"quoted\" 'and' \\");
    }
    void fieldsTravelThereAndBack() {
        QFETCH(PostField, field);
        QFETCH(QString, text);
        CPostFields fields = Numbered();
        fields.Set(field, text);
        // The other fields keep their "fN" texts, so this round trip also catches a caret in one
        // field that spills into its neighbours.
        const CPostFields back = note::ParsePostFields(note::JoinPostFields(fields));
        QCOMPARE(Texts(back), Texts(fields));
    }

    void textsWithoutCaretsKeepThePlainFormat() {
        CPostFields fields = Numbered();
        fields.Set(PostField::Note, QStringLiteral("line\nnext"));
        fields.Set(PostField::FullName, QString::fromUtf8(" Grâce"));
        fields.Set(PostField::Picture, QString());
        const QStringList texts = Texts(fields);
        const QString plain = Plain(texts);
        QCOMPARE(note::JoinPostFields(fields), plain);
        QCOMPARE(note::JoinPostFields(fields).toUtf8(), plain.toUtf8());
        // And the plain format as any sender writes it reads the same.
        QCOMPARE(Texts(note::ParsePostFields(plain)), texts);
    }

    void aCaretIsWrittenTwice() {
        const CPostFields fields = With({{PostField::Note, QStringLiteral("a^b")}});
        const QString line = note::JoinPostFields(fields);
        // The note "a^b" comes first as "^a^^b^ ", and the empty second field follows as "^^ ".
        QVERIFY(line.startsWith(QStringLiteral("^a^^b^ ^^ ")));
        // Two carets frame each field, which gives 2 * kPostFieldCount; the caret in "a^b" and its
        // written copy add two more.
        QCOMPARE(line.count(u'^'), 2 * note::kPostFieldCount + 2);
    }

    void missingCaretsLeaveTheRestEmpty_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("nothing") << QString() << QStringList{"", ""};
        QTest::newRow("no carets") << QStringLiteral("hello") << QStringList{"", ""};
        QTest::newRow("one field") << QStringLiteral("^only^ ") << QStringList{"only", ""};
        // A field whose closing caret never comes is dropped rather than taken up to the end of
        // the line.
        QTest::newRow("unclosed second") << QStringLiteral("^a^ ^b") << QStringList{"a", ""};
        QTest::newRow("text before the first caret")
            << QStringLiteral("noise ^a^ ^b^ ") << QStringList{"a", "b"};
        // With no blank after the closing caret, "^^" reads as one written caret, so the first
        // field takes "a^b" and nothing is left for the second.
        QTest::newRow("no blank between") << QStringLiteral("^a^^b^") << QStringList{"a^b", ""};
    }
    void missingCaretsLeaveTheRestEmpty() {
        QFETCH(QString, line);
        QFETCH(QStringList, first);
        const CPostFields fields = note::ParsePostFields(line);
        QCOMPARE(fields.Get(PostField::Note), first[0]);
        QCOMPARE(fields.Get(PostField::CompanyName), first[1]);
        // MobileLabel is the last field, and it stays empty in every case.
        QVERIFY(fields.Get(PostField::MobileLabel).isEmpty());
    }

    void argumentsMakeTheLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("noData");
        QTest::addColumn<QString>("note");
        // No arguments, or a single empty one, count as no data.
        QTest::newRow("none") << QStringList{} << true << QString();
        QTest::newRow("one empty") << QStringList{""} << true << QString();
        QTest::newRow("one line") << QStringList{Plain({"hi", "co"})} << false << "hi";
        // Typed at a shell without quotes, the blanks split it; they are put back.
        QTest::newRow("split by a shell")
            << QStringList{"^two", "words^", "^co^"} << false << "two words";
    }
    void argumentsMakeTheLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, noData);
        QFETCH(QString, note);
        // PostText joins the arguments with blanks, which is how the shell-split case gets "two
        // words" back.
        const QString line = note::PostText(arguments);
        QCOMPARE(note::IsNoData(line), noData);
        QCOMPARE(note::ParsePostFields(line).Get(PostField::Note), note);
    }

    // The file form: only a file the main program makes is read, then removed; any
    // other file named on the command line is neither shown nor touched.
    void fieldsFromAFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<bool>("read");
        // Only this case is read: an "orvpost-" name inside PostFileFolder, readable by the owner
        // alone.
        QTest::newRow("made for the note") << "orvpost-abc123" << true << true << true;
        QTest::newRow("readable by others") << "orvpost-abc124" << true << false << false;
        QTest::newRow("another name") << "notes.txt" << true << true << false;
        QTest::newRow("another folder") << "orvpost-abc125" << false << true << false;
    }
    void fieldsFromAFile() {
        QFETCH(QString, name);
        QFETCH(bool, inFolder);
        QFETCH(bool, ownerOnly);
        QFETCH(bool, read);
        QTemporaryDir elsewhere;
        const QString path =
            QDir(inFolder ? note::PostFileFolder() : elsewhere.path()).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The é means the check also covers reading the file's bytes as UTF-8.
        const QString line = Plain({"Caf\u00e9 note", "co"});
        file.write(line.toUtf8());
        file.close();
        // Permissions are set after the file is written and closed, so the write itself goes
        // through with the default ones.
        QVERIFY(file.setPermissions(ownerOnly
                                        ? QFile::ReadOwner | QFile::WriteOwner
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const QString text = note::PostText({QStringLiteral("--fields-file"), path});
        // A refused file gives an empty text, not an error. A file that is read is gone
        // afterwards, while a refused one is left in place.
        QCOMPARE(text, read ? line : QString());
        QCOMPARE(QFileInfo::exists(path), !read);
        // Clears the file left behind in refused cases; for a file that was read, nothing is left
        // to remove.
        QFile::remove(path);
    }
};

QTEST_APPLESS_MAIN(TestPostFields)
#include "tst_postfields.moc"
