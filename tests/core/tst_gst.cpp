#include "models/gst.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TstGst : public QObject
{
    Q_OBJECT

private slots:
    void gstin_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QString>("error");
        // Numbers of registered businesses, each ending in the check character the weights give.
        QTest::newRow("Maharashtra") << u"27AAPFU0939F1ZV"_s << QString();
        QTest::newRow("Karnataka") << u"29AAGCB7383J1Z4"_s << QString();
        QTest::newRow("Delhi") << u"07AAGFF2194N1Z1"_s << QString();
        QTest::newRow("Tamil Nadu") << u"33AAACH7409R1Z8"_s << QString();
        QTest::newRow("Gujarat, letter check") << u"24AAACC1206D1ZM"_s << QString();
        QTest::newRow("typed in small letters with spaces") << u" 27aapfu0939f1zv "_s << QString();
        QTest::newRow("empty is allowed") << QString() << QString();
        QTest::newRow("one character off")
            << u"27AAPFU0939F1ZW"_s
            << u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s;
        QTest::newRow("two characters swapped")
            << u"27AAPFU9039F1ZV"_s
            << u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s;
        QTest::newRow("too short") << u"27AAPFU0939F1Z"_s << u"A GSTIN has 15 characters"_s;
        const QString notOne =
            u"This is not a GSTIN: 2 digits of the state, the 10 characters of the PAN, then 3 more"_s;
        QTest::newRow("no Z at 14") << u"27AAPFU0939F1YV"_s << notOne;
        QTest::newRow("entity 0") << u"27AAPFU0939F0ZV"_s << notOne;
        QTest::newRow("digit in the PAN's letters") << u"27AAPF00939F1ZV"_s << notOne;
        // Check characters right for these, but no state has the code.
        QTest::newRow("state 99") << u"99AAPFU0939F1ZK"_s << u"A GSTIN starts with a state code; 99 is none"_s;
        QTest::newRow("state 28") << u"28AAPFU0939F1ZT"_s << u"A GSTIN starts with a state code; 28 is none"_s;
    }
    void gstin()
    {
        QFETCH(QString, gstin);
        QTEST(gstinError(gstin), "error");
    }

    void checkCharacter()
    {
        QCOMPARE(gstinCheckCharacter(u"29AAPFU0939F1Z"), u'R');
        QCOMPARE(gstinCheckCharacter(u"27AAPFU0939F1Z"), u'V');
        QCOMPARE(gstinCheckCharacter(u"27aapfu0939f1z"), QChar());
        QCOMPARE(gstinCheckCharacter(u"27AAPFU"), QChar());
        QCOMPARE(normalisedGstin(u" 27aapfu0939f1zv"_s), u"27AAPFU0939F1ZV"_s);
    }

    void states()
    {
        QSet<QString> codes;
        QString previous;
        for (const GstState &s : gstStates()) {
            QCOMPARE(s.code.size(), 2);
            QVERIFY2(s.code > previous, qPrintable(s.code));
            QVERIFY(!s.name.isEmpty());
            previous = s.code;
            codes.insert(s.code);
        }
        QCOMPARE(codes.size(), 38);
        QCOMPARE(gstStateName(u"29"_s), u"Karnataka"_s);
        QCOMPARE(gstStateName(u"37"_s), u"Andhra Pradesh"_s);
        QCOMPARE(gstStateName(u"28"_s), QString());
        QCOMPARE(gstStateLabel(u"27"_s), u"Maharashtra (27)"_s);
        QCOMPARE(gstStateReturnText(u"07"_s), u"07-Delhi"_s);
    }

    void words_data()
    {
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QString>("words");
        QTest::newRow("lakh, thousand, tens and paise")
            << 12005050ll << u"Rupees One Lakh Twenty Thousand Fifty and Paise Fifty Only"_s;
        QTest::newRow("zero") << 0ll << u"Rupees Zero Only"_s;
        QTest::newRow("paise only") << 50ll << u"Paise Fifty Only"_s;
        QTest::newRow("one and one") << 101ll << u"Rupees One and Paise One Only"_s;
        QTest::newRow("teens") << 11900ll << u"Rupees One Hundred Nineteen Only"_s;
        QTest::newRow("thousands") << 1500000ll << u"Rupees Fifteen Thousand Only"_s;
        QTest::newRow("crore") << 1234567890ll
                               << u"Rupees One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy "
                                  "Eight and Paise Ninety Only"_s;
        QTest::newRow("hundred crore") << 100000000000ll << u"Rupees One Hundred Crore Only"_s;
        QTest::newRow("lakhs of crores") << 123456780000000ll
                                         << u"Rupees One Lakh Twenty Three Thousand Four Hundred Fifty Six Crore "
                                            "Seventy Eight Lakh Only"_s;
        QTest::newRow("a round-off below zero") << -40ll << u"Minus Paise Forty Only"_s;
    }
    void words()
    {
        QFETCH(qint64, paise);
        QTEST(amountInWords(paise), "words");
    }
};

QTEST_GUILESS_MAIN(TstGst)
#include "tst_gst.moc"
