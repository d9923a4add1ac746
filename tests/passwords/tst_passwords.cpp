#include "passwords/Base64.h"
#include "passwords/Passwords.h"
#include "passwords/SHA1.h"
#include "platform/Windows1252.h"

#include <QTest>

#include <algorithm>
#include <new>

// Expected SHA-1 values not taken from FIPS 180-1 were made with sha1sum, e.g.
//   python3 -c "import sys; sys.stdout.write(''.join(chr(97+i%26) for i in range(55)))" | sha1sum
// Expected digests were made with sha1sum and a few lines of Python that model
// the carried-group Base64 rule on their own:
//   printf 'a bc' | sha1sum   ->  hex bytes  ->  model  ->  2KNv5OURLZlx4EIYO4vP/hUu2Ak=

namespace {

QByteArray hex(const Sha1::Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()))
        .toHex();
}

QByteArray bytesOf(const Sha1::Digest& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()));
}

// 'a', 'b', ... 'z', 'a', ...: a message whose bytes differ from their neighbours.
QByteArray alphabetRun(qsizetype length)
{
    QByteArray run(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        run[i] = char('a' + i % 26);
    return run;
}

QString utf16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QByteArray rawBytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray out;
    for (unsigned char b : bytes)
        out.append(char(b));
    return out;
}

const QByteArray kDigestOfNothing = "2jmj7l5rSw0yVb/vlWAYkK/YBwn=";
const QByteArray kDigestOfAbc = "qZk+NkcGgWq6PiVxeFDCbJzQ2J3=";

} // namespace

class tst_Passwords : public QObject {
    Q_OBJECT

private slots:
    void sha1_data();
    void sha1();
    void sha1SplitUpdates_data();
    void sha1SplitUpdates();
    void sha1WipesItself();

    void base64_data();
    void base64();
    void base64MatchesRfcUpToTheLastGroup();

    void passwordDigest_data();
    void passwordDigest();
    void passwordBytes_data();
    void passwordBytes();

    void windows1252RoundTrip();
    void windows1252EncodeFails_data();
    void windows1252EncodeFails();
};

void tst_Passwords::sha1_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray()
        << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    QTest::newRow("abc") << QByteArray("abc")
        << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
    QTest::newRow("two blocks")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    QTest::newRow("million a") << QByteArray(1000000, 'a')
                               << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Around the padding boundary: 55 bytes still take their length in the
    // same block, 56 and up need a second one.
    QTest::newRow("55") << alphabetRun(55)
        << QByteArray("a617d006d1ca12671785098a19a87fe58443bde9");
    QTest::newRow("56") << alphabetRun(56)
        << QByteArray("4ad5bb7ae3c4024768d364b77c52128ea3cffebe");
    QTest::newRow("63") << alphabetRun(63)
        << QByteArray("fc8a5ab77259625085ead3ec96515b3b8d933fad");
    QTest::newRow("64") << alphabetRun(64)
        << QByteArray("93249d4c2f8903ebf41ac358473148ae6ddd7042");
    QTest::newRow("65") << alphabetRun(65)
        << QByteArray("cf2a63cc308225cf07b498d2309a01dd0df52f67");
    // printf 'a\0b\xff\x80' | sha1sum: a NUL must not end the message, high bytes not sign-extend.
    QTest::newRow("nul and high bytes") << rawBytes({'a', 0x00, 'b', 0xFF, 0x80})
                                        << QByteArray("477b5de9754a7515d059277f90274c11bdbb0b73");
}

void tst_Passwords::sha1()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(hex(Sha1OfString(message)), expected);
}

void tst_Passwords::sha1SplitUpdates_data()
{
    QTest::addColumn<int>("chunk");
    for (int chunk : {1, 3, 55, 56, 63, 64, 65, 200})
        QTest::addRow("chunks of %d", chunk) << chunk;
}

void tst_Passwords::sha1SplitUpdates()
{
    QFETCH(int, chunk);
    const QByteArray message = alphabetRun(1000);
    const auto* data = reinterpret_cast<const std::uint8_t*>(message.constData());

    Sha1 sha1;
    for (qsizetype at = 0; at < message.size(); at += chunk) {
        sha1.update(data + at, std::size_t(std::min<qsizetype>(chunk, message.size() - at)));
        sha1.update(data + at, 0); // an empty update changes nothing
    }
    QCOMPARE(hex(sha1.finish()), hex(Sha1OfString(message)));
}

void tst_Passwords::sha1WipesItself()
{
    // The object is built in storage of our own so its bytes can be read
    // after finish() and after destruction.
    alignas(Sha1) unsigned char storage[sizeof(Sha1)] = {};
    const auto storageBytes = [&storage] {
        return QByteArray::fromRawData(reinterpret_cast<const char*>(storage), sizeof(storage));
    };
    const auto allZero = [&storage] {
        return std::all_of(std::begin(storage), std::end(storage),
                           [](unsigned char b) { return b == 0; });
    };
    const QByteArray secret = QByteArray("horse").repeated(13).left(64) + "XY";
    const auto* data = reinterpret_cast<const std::uint8_t*>(secret.constData());

    Sha1* sha1 = new (storage) Sha1;
    sha1->update(data, std::size_t(secret.size()));
    // The first block has been compressed: none of it may stay behind.
    QVERIFY(!storageBytes().contains("horse"));
    QVERIFY(storageBytes().contains("XY"));
    sha1->finish();
    QVERIFY(allZero());
    sha1->~Sha1();

    sha1 = new (storage) Sha1;
    sha1->update(data, 5);
    QVERIFY(storageBytes().contains("horse"));
    sha1->~Sha1();
    QVERIFY(allZero());
}

void tst_Passwords::base64_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // With no group before them, short inputs are padded with zeros as in RFC 4648.
    QTest::newRow("1 byte") << QByteArray("a") << QByteArray("YQ==");
    QTest::newRow("2 bytes") << QByteArray("ab") << QByteArray("YWI=");
    QTest::newRow("3 bytes") << QByteArray("Man") << QByteArray("TWFu");
    QTest::newRow("3 high bytes") << rawBytes({0xFF, 0xFE, 0xFD}) << QByteArray("//79");
    QTest::newRow("6 bytes") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The last group is completed from "abc": RFC 4648 gives YWJjZA== and YWJjZGU=.
    QTest::newRow("4 bytes") << QByteArray("abcd") << QByteArray("YWJjZG==");
    QTest::newRow("5 bytes") << QByteArray("abcde") << QByteArray("YWJjZGV=");
    // RFC 4648 gives qZk+NkcGgWq6PiVxeFDCbJzQ2J0=.
    QTest::newRow("sha1 of abc") << QByteArray::fromHex("a9993e364706816aba3e25717850c26c9cd0d89d")
                                 << kDigestOfAbc;
}

void tst_Passwords::base64()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(Base64Encode(input), expected);
}

void tst_Passwords::base64MatchesRfcUpToTheLastGroup()
{
    QByteArray input;
    for (int n = 0; n <= 40; ++n) {
        const QByteArray ours = Base64Encode(input);
        const QByteArray rfc = input.toBase64();
        QCOMPARE(ours.size(), ((n + 2) / 3) * 4);
        if (n % 3 == 0 || n < 3) {
            QCOMPARE(ours, rfc);
        } else {
            // Only the character built from the carried byte(s) may differ;
            // the first characters of the last group and the padding agree.
            const qsizetype same = ours.size() - (n % 3 == 1 ? 3 : 2);
            QCOMPARE(ours.left(same), rfc.left(same));
            QCOMPARE(ours.right(3 - n % 3), rfc.right(3 - n % 3));
        }
        input.append(char(0x9D + 37 * n)); // any bytes with all bit patterns mixed in
    }
}

void tst_Passwords::passwordDigest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("abc") << QStringLiteral("abc") << kDigestOfAbc;
    QTest::newRow("blanks around") << QStringLiteral("  abc\r\n") << kDigestOfAbc;
    QTest::newRow("controls around")
        << QString(QChar(0)) + QStringLiteral("\x01\tabc\x1f") + QChar(0x20) << kDigestOfAbc;
    // Only blanks: trimmed to nothing, yet hashed, so not the empty "no password".
    QTest::newRow("space") << QStringLiteral(" ") << kDigestOfNothing;
    QTest::newRow("tab") << QStringLiteral("\t") << kDigestOfNothing;
    QTest::newRow("nul") << QString(QChar(0)) << kDigestOfNothing;
    QTest::newRow("inner space kept") << QStringLiteral("a bc")
        << QByteArray("2KNv5OURLZlx4EIYO4vP/hUu2Ak=");
    QTest::newRow("case kept") << QStringLiteral("ABC")
        << QByteArray("PAG9uybzWLqyfyZ5JKosmgP8/bj=");
    // U+00A0 is above U+0020, so it stays: bytes 61 62 63 A0.
    QTest::newRow("no-break space kept")
        << utf16(u"abc\u00A0") << QByteArray("SWf8ARV+fxTdSdEZwjHAwv3EKFf=");
    // printf '\x43\x61\x66\xe9\x20\x80' | sha1sum, then the Base64 model.
    QTest::newRow("windows-1252") << utf16(u"Caf\u00E9 \u20AC")
        << QByteArray("tVgp9c6WitEAnSu/BO0eZEvx3Nn=");
    // printf '\xce\xb1\xce\xb2\xce\xb3' | sha1sum, then the Base64 model.
    QTest::newRow("greek, utf-8") << utf16(u"\u03B1\u03B2\u03B3")
        << QByteArray("oz4BqW2SwWQ+u0d0wbENfZ1La29=");
}

void tst_Passwords::passwordDigest()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(PasswordDigest(text), QString::fromLatin1(expected));
}

void tst_Passwords::passwordBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
    QTest::newRow("windows-1252") << utf16(u"Caf\u00E9 \u20AC")
        << rawBytes({0x43, 0x61, 0x66, 0xE9, 0x20, 0x80});
    QTest::newRow("undefined byte") << utf16(u"x\u0081") << rawBytes({'x', 0x81});
    // One character outside the code page sends the whole text to UTF-8,
    // the U+00E9 included.
    QTest::newRow("mixed, utf-8") << utf16(u"Caf\u00E9 \u03B1")
                                  << rawBytes({0x43, 0x61, 0x66, 0xC3, 0xA9, 0x20, 0xCE, 0xB1});
    QTest::newRow("cjk, utf-8") << utf16(u"\u4E2D") << rawBytes({0xE4, 0xB8, 0xAD});
    QTest::newRow("emoji, utf-8") << utf16(u"pass\U0001F600")
        << rawBytes({'p', 'a', 's', 's', 0xF0, 0x9F, 0x98, 0x80});
}

void tst_Passwords::passwordBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(::passwordBytes(text), expected);
    // The digest hashes exactly those bytes.
    const QByteArray digest = Base64Encode(bytesOf(Sha1OfString(expected)));
    QCOMPARE(PasswordDigest(text), QString::fromLatin1(digest));
}

void tst_Passwords::windows1252RoundTrip()
{
    QByteArray all;
    QString expected;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // 0x80-0x9F as Python's cp1252 codec decodes them, the five undefined
    // bytes filled in as Windows maps them.
    const QString high = utf16(
        u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
        u"\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
        u"\u0153\u009D\u017E\u0178");
    for (int c = 0; c < 0x80; ++c)
        expected.append(QChar(c));
    expected.append(high);
    for (int c = 0xA0; c < 0x100; ++c)
        expected.append(QChar(c));

    const QString decoded = Windows1252::decode(all);
    QCOMPARE(decoded, expected);
    const std::optional<QByteArray> encoded = Windows1252::encode(decoded);
    QVERIFY(encoded);
    QCOMPARE(*encoded, all);

    QCOMPARE(Windows1252::decode(QByteArray()), QString());
    QVERIFY(Windows1252::encode(QString()).has_value());
    QVERIFY(Windows1252::encode(QString())->isEmpty());
}

void tst_Passwords::windows1252EncodeFails_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("U+0100") << utf16(u"abc\u0100");
    // Byte 0x80 is the euro sign, so the C1 control U+0080 has no byte.
    QTest::newRow("U+0080") << utf16(u"\u0080");
    QTest::newRow("cjk") << utf16(u"\u4E2D");
    QTest::newRow("surrogate pair") << utf16(u"\U0001F600");
    QTest::newRow("lone high surrogate")
        << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00));
}

void tst_Passwords::windows1252EncodeFails()
{
    QFETCH(QString, text);
    QVERIFY(!Windows1252::encode(text).has_value());
}

QTEST_APPLESS_MAIN(tst_Passwords)
#include "tst_passwords.moc"
