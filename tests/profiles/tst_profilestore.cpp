// The profile store on real temporary folders: the file format, reading, listing, creating,
// deleting, and the digits of EncodeHex64.
#include "EncodeHex64.h"
#include "ProfileConnection.h"
#include "ProfileFile.h"
#include "ProfileStore.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

int unixMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

const QByteArray kNewFile = "<profile>\r\n<server></server>\r\n<port>21</port>\r\n<username></username>\r\n"
                            "<password></password>\r\n<proxy></proxy>\r\n<comments></comments>\r\n"
                            "<keepalive>0</keepalive>\r\n<timeout>0</timeout>\r\n<active>1</active>\r\n</profile>\r\n";

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList describe(const QList<ProfileNode> &nodes, const QString &root)
{
    QStringList out;
    for (const ProfileNode &n : nodes)
        out << QString(n.key).remove(0, root.size()) + '|' + n.text + '|' + QString::number(n.image);
    return out;
}

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString root() const { return dir.path() + "/profiles/"; }

private slots:
    void init()
    {
        QDir(root()).removeRecursively();
        QVERIFY(QDir().mkpath(root()));
    }

    void newProfileIsTheElevenLinesAndPrivate()
    {
        ProfileStore store(root());
        QCOMPARE(store.createProfile(root(), "ftp.example.org"), ProfileStore::Created::Done);
        const QString path = root() + "ftp.example.org.dat";
        QCOMPARE(readBytes(path), kNewFile);
        QCOMPARE(unixMode(path), 0600);
        QVERIFY(store.secureRoot());
        QCOMPARE(unixMode(root().chopped(1)), 0700);

        const ProfileRead read = ProfileFile::read(path);
        QVERIFY(!read.damaged);
        QCOMPARE(read.values, QStringList({"", "21", "", "", "", "", "0", "0", "1"}));
        QVERIFY(read.active);

        // An existing file is left as it is.
        QVERIFY(writeBytes(path, "mine"));
        QCOMPARE(store.createProfile(root(), "ftp.example.org"), ProfileStore::Created::Exists);
        QCOMPARE(readBytes(path), QByteArray("mine"));
    }

    void namesTheStoreRefusesOrIgnores()
    {
        ProfileStore store(root());
        QCOMPARE(store.createProfile(root(), ""), ProfileStore::Created::Ignored);
        QCOMPARE(store.createProfile(root(), "Profiles"), ProfileStore::Created::Ignored);
        QVERIFY(!QFileInfo::exists(root() + "Profiles.dat"));
        QCOMPARE(store.createProfile(root(), "profiles"), ProfileStore::Created::Done);
        QVERIFY(QFileInfo::exists(root() + "profiles.dat"));
        for (const QString &bad :
             {QString("   "), QString("a/b"), QString("."), QString(".."), QString(300, 'x'), QString("tab\there")}) {
            QCOMPARE(store.createProfile(root(), bad), ProfileStore::Created::BadName);
            QCOMPARE(store.createFolder(root(), bad), ProfileStore::Created::BadName);
            QVERIFY(!ProfileStore::nameProblem(bad).isEmpty());
        }
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"profiles.dat"});
        // The longest name is counted with ".dat" for a profile, without it for a folder.
        QCOMPARE(store.createProfile(root(), QString(252, 'p')), ProfileStore::Created::BadName);
        QCOMPARE(store.createProfile(root(), QString(251, 'p')), ProfileStore::Created::Done);
        QVERIFY(ProfileStore::nameProblem(QString(255, 'f')).isEmpty());
        QVERIFY(!ProfileStore::nameProblem(QString(256, 'f')).isEmpty());
        QVERIFY(QFile::remove(root() + QString(251, 'p') + ".dat"));
        QCOMPARE(store.createFolder(root(), "work"), ProfileStore::Created::Done);
        QCOMPARE(store.createFolder(root(), "work"), ProfileStore::Created::Failed);
        QCOMPARE(unixMode(root() + "work"), 0700);
    }

    void readingFindsTagsWherever()
    {
        // Reordered, on one line, among other text.
        const QString one = "junk<active>1</active><port>2121</port>x<server>h</server><username>u</username>"
                            "<password>p</password><proxy></proxy><comments>c</comments><timeout>5</timeout>"
                            "<keepalive>7</keepalive>";
        ProfileRead r = ProfileFile::parse(one);
        QVERIFY(!r.damaged);
        QCOMPARE(r.values, QStringList({"h", "2121", "u", "p", "", "c", "7", "5", "1"}));
        // The first occurrence counts; a comment keeps its line breaks.
        const QString twice =
            QString::fromUtf8(kNewFile).replace("<comments></comments>", "<comments>line 1\r\nline 2\r\n</comments>") +
            "<server>second</server>";
        r = ProfileFile::parse(twice);
        QCOMPARE(r.values[0], QString());
        QCOMPARE(r.values[5], QString("line 1\r\nline 2\r\n"));
    }

    void damagedFilesFillUpToTheFailure()
    {
        // No "</port>": the server is read, nothing after it.
        ProfileRead r = ProfileFile::parse(
            QString::fromUtf8(kNewFile).replace("<server></server>", "<server>s</server>").replace("</port>", ""));
        QVERIFY(r.damaged);
        QCOMPARE(r.values, QStringList{"s"});
        // A closing tag before its opening tag.
        r = ProfileFile::parse("</server><server>");
        QVERIFY(r.damaged);
        QVERIFY(r.values.isEmpty());
        // No opening tag: the text from the opening tag's length on.
        r = ProfileFile::parse("abcdefghij</server>");
        QCOMPARE(r.values.value(0), QString("hij")); // from position 8, counted from 1 ("<server>" is 8 long)
        // A file that cannot be read.
        QVERIFY(ProfileFile::read(root() + "missing.dat").damaged);
    }

    void activeIsComparedAsANumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("active");
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("2") << "2" << false << false;
        QTest::newRow("-1") << "-1" << false << false;
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("blank 1") << " 1" << false << true;
        QTest::newRow("yes") << "yes" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void activeIsComparedAsANumber()
    {
        QFETCH(QString, value);
        QFETCH(bool, damaged);
        QFETCH(bool, active);
        const ProfileRead r = ProfileFile::parse(
            QString::fromUtf8(kNewFile).replace("<active>1</active>", "<active>" + value + "</active>"));
        QCOMPARE(r.damaged, damaged);
        QCOMPARE(r.values.size(), 9); // every other field was filled before the check
        if (!damaged)
            QCOMPARE(r.active, active);
    }

    void textEncodings()
    {
        // Windows-1252 from the older program: é is 0xE9, € is 0x80.
        QVERIFY(writeBytes(root() + "old.dat", "<server>caf\xe9</server><port>21</port><username>\x80</username>"
                                               "<password></password><proxy></proxy><comments></comments>"
                                               "<keepalive>0</keepalive><timeout>0</timeout><active>0</active>"));
        ProfileRead r = ProfileFile::read(root() + "old.dat");
        QCOMPARE(r.values[0], QString::fromUtf8("café"));
        QCOMPARE(r.values[2], QString::fromUtf8("€"));
        // Written as UTF-8 and read back the same.
        Profile p;
        p.server = QString::fromUtf8("sérveur");
        p.comments = "one\ntwo";
        p.password = QString::fromUtf8("пароль");
        p.active = false;
        ProfileStore store(root());
        QCOMPARE(store.writeProfile(root() + "new.dat", p), ProfileStore::Saved::NotAProfile); // not there
        QCOMPARE(store.createProfile(root(), "new"), ProfileStore::Created::Done);
        QCOMPARE(store.writeProfile(root() + "new.dat", p), ProfileStore::Saved::Done);
        QVERIFY(readBytes(root() + "new.dat").contains("<comments>one\r\ntwo</comments>\r\n"));
        QCOMPARE(unixMode(root() + "new.dat"), 0600);
        r = ProfileFile::read(root() + "new.dat");
        QVERIFY(!r.damaged);
        QCOMPARE(r.values[0], p.server);
        QCOMPARE(r.values[3], p.password);
        QVERIFY(!r.active);
        QCOMPARE(QDir(root()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left behind
    }

    // Saving goes through a file beside the profile: when the disk refuses the write, the old
    // profile is still whole.
    void aFailedSaveLeavesTheOldProfile()
    {
        ProfileStore store(root());
        QCOMPARE(store.createProfile(root(), "p"), ProfileStore::Created::Done);
        Profile p;
        p.comments = QString(4000, 'c');
        {
            FileSizeLimit full(200);
            QVERIFY(full.ok());
            QCOMPARE(store.writeProfile(root() + "p.dat", p), ProfileStore::Saved::Failed);
        }
        QCOMPARE(readBytes(root() + "p.dat"), kNewFile);
        QCOMPARE(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{"p.dat"});
    }

    void listingIsSortedAndWhole()
    {
        QVERIFY(QDir().mkpath(root() + "Work/deep"));
        QVERIFY(QDir().mkpath(root() + "archive"));
        QVERIFY(writeBytes(root() + "notes.txt", "x"));
        QVERIFY(writeBytes(root() + "ab", "x"));
        QVERIFY(writeBytes(root() + "a.pr", "x")); // four characters: listed, without a name
        QVERIFY(writeBytes(root() + ".hidden.dat", "x"));
        QVERIFY(writeBytes(root() + "Work/b.dat", "x"));
        QVERIFY(writeBytes(root() + "Work/deep/A.dat", "x"));
        QVERIFY(QFile::link(root(), root() + "Work/loop")); // a link back up is listed, not entered
        ProfileStore store(root());
        QCOMPARE(describe(store.GetProfiles(), root()),
                 QStringList({"|Profiles|1", ".hidden.dat|.hidden|3", "a.pr||3", "archive/|archive|2",
                              "notes.txt|notes|3", "Work/|Work|2", "Work/b.dat|b|3", "Work/deep/|deep|2",
                              "Work/deep/A.dat|A|3", "Work/loop/|loop|2"}));
        QCOMPARE(store.GetProfiles().first().key, root());
        QCOMPARE(store.GetProfiles()[7].parentKey, root() + "Work/");
    }

    void listingStopsAtTheDepthLimit()
    {
        // 70 folders one inside the other: the first 64 levels are listed, nothing deeper.
        QString path = root();
        for (int level = 0; level < 70; ++level)
            path += "d/";
        QVERIFY(QDir().mkpath(path));
        const QList<ProfileNode> nodes = ProfileStore(root()).GetProfiles();
        QCOMPARE(nodes.size(), 1 + 64);
        QCOMPARE(nodes.last().key, root() + QString("d/").repeated(64));
    }

    void removingReportsWhatStayed()
    {
        QVERIFY(QDir().mkpath(root() + "f/g"));
        QVERIFY(writeBytes(root() + "f/g/x.dat", "x"));
        QVERIFY(writeBytes(root() + "a.dat", "x"));
        QVERIFY(writeBytes(root() + "z.dat", "x"));
        ProfileStore store(root());
        store.remover = [](const ProfileNode &n) { return n.text != "a" && QDir(n.key).removeRecursively(); };
        QStringList asked;
        // Clear all in tree order: "a" fails, the user says stop, nothing after it goes.
        QStringList stayed = store.removeNodes(store.GetProfiles(), [&](const ProfileNode &n) {
            asked << n.text;
            return false;
        });
        QCOMPARE(stayed, QStringList{"a"});
        QCOMPARE(asked, QStringList{"a"});
        QVERIFY(QFileInfo::exists(root() + "f/g/x.dat"));
        // Going on deletes the rest; a node inside a folder already deleted is skipped.
        store.remover = {};
        QVERIFY(QFile::setPermissions(root() + "a.dat", QFileDevice::ReadOwner));
        stayed = store.removeNodes(store.GetProfiles(), [](const ProfileNode &) { return true; });
        QVERIFY(stayed.isEmpty());
        QCOMPARE(describe(store.GetProfiles(), root()), QStringList{"|Profiles|1"});
        QVERIFY(QFileInfo(root()).isDir());
        // The profiles folder itself is never deleted, even asked for directly.
        QVERIFY(writeBytes(root() + "kept.dat", "x"));
        QVERIFY(!store.removeNode(store.GetProfiles().first()));
        QVERIFY(QFileInfo::exists(root() + "kept.dat"));
    }

    void encodeHex64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << QString(64, '0');
        QTest::newRow("abc") << "abc"
                             << "03" + QString("616263").repeated(10) + "61";
        const QString forty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
        QString firstCodes;
        for (QChar c : forty.left(31))
            firstCodes += QString::number(c.unicode(), 16);
        QTest::newRow("40 characters") << forty << "28" + firstCodes;
        QTest::newRow("non-ASCII") << QString::fromUtf8("é€ж")
                                   << "03" + QString("e9803f").repeated(10) + "e9"; // ж is not in the code page
        QTest::newRow("300 characters") << QString(300, 'a') << "ff" + QString("61").repeated(31);
    }
    void encodeHex64()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString digits = EncodeHex64(text);
        QCOMPARE(digits.size(), 64);
        QCOMPARE(digits, expected);
    }

    void serverAddressConnectsAsTheCommandLine()
    {
        Profile p;
        p.server = "ftp://files.example.org:2121/pub/docs";
        p.username = "bob";
        p.password = "pw";
        auto c = ProfileConnection::from(p, nullptr);
        QVERIFY(c);
        QCOMPARE(c->server, QString("files.example.org"));
        QCOMPARE(c->port, QString("2121"));
        QCOMPARE(c->username, QString("bob")); // the profile's user where the address names none
        QCOMPARE(c->startFolder, QString("/pub/docs"));
        p.server = "ftp://ann:s%40cret@files.example.org";
        c = ProfileConnection::from(p, nullptr);
        QCOMPARE(c->port, QString("21"));
        QCOMPARE(c->username, QString("ann"));
        QCOMPARE(c->password, QString("s@cret"));
        // The profile's port where the address names none; anonymous where neither names a user.
        p.port = "990";
        p.username.clear();
        p.server = "ftp://files.example.org/";
        c = ProfileConnection::from(p, nullptr);
        QCOMPARE(c->port, QString("990"));
        QCOMPARE(c->username, QString("anonymous"));
        QCOMPARE(c->password, QString("anonymous@"));
        p.server = "ftp.example.org";
        QCOMPARE(ProfileConnection::from(p, nullptr)->server, QString("ftp.example.org"));
        p.server = "http://example.org/";
        QString error;
        QVERIFY(!ProfileConnection::from(p, &error));
        QVERIFY(error.contains("http://example.org/"));
    }
};

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
