/*
 * Turns the English reason a clock layer gives for a failure into the text shown to the user, in
 * English or Arabic, with a hint on what to check where one is known. A table pairs each English
 * form with its Arabic one; on first use Patterns makes a regular expression of each English form,
 * and Show runs a reason through them, lifts out the details and fills them into the chosen forms.
 * Details can be reasons themselves, so Show calls itself on them. Reasons are recognised by their
 * English text alone, so the code that words one and the table must agree to the letter.
 */
#include "Platform/Devices/ClockReasons.h"
#include "Platform/Base/ProgramPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {

// What to check after a reason. %1.. stand for the reason's details, %#1..
// (Arabic) for a detail counted in seconds, %i for the INI file's name.
struct THint {
    const char16_t *English, *Arabic;
};

constexpr THint Reach{u"Check that the clock is on and reachable, and its address and port (or COM port) in the clock setup.",
                      u"تحقق من أن الساعة تعمل ويمكن الوصول إليها، ومن عنوانها ومنفذها (أو منفذ COM) في إعداد الساعات."};
// The number refers to a detail of the wording that uses the hint, so this one fits only wordings
// whose first detail is the time in seconds.
constexpr THint Silent{u"Check that the clock is on and reachable, or raise TimeLimit in the [Clocks] section of %i (now %1 s).",
                       u"تحقق من أن الساعة تعمل ويمكن الوصول إليها، أو زد قيمة TimeLimit في القسم [Clocks] من الملف %i (الآن %#1)."};
// The same advice for wordings that name something else first and the seconds second, as in "%1
// did not finish within %2 s and was stopped".
constexpr THint Silent2{u"Check that the clock is on and reachable, or raise TimeLimit in the [Clocks] section of %i (now %2 s).",
                        u"تحقق من أن الساعة تعمل ويمكن الوصول إليها، أو زد قيمة TimeLimit في القسم [Clocks] من الملف %i (الآن %#2)."};
constexpr THint Key{u"Check the comm key (\"Password\") in the clock setup: it must be the clock's own.",
                    u"تحقق من مفتاح الاتصال (\"Password\") في إعداد الساعات: يجب أن يطابق مفتاح الساعة."};
constexpr THint Kind{u"Check that the clock kind in the clock setup matches the device.",
                     u"تحقق من أن نوع الساعة في إعداد الساعات يطابق الجهاز."};
constexpr THint Setting{u"Correct it in the clock setup.", u"صحّحه في إعداد الساعات."};
constexpr THint Port{u"Check the clock's COM port in the clock setup, and its device in the [Clocks] section of %i.",
                     u"تحقق من منفذ COM للساعة في إعداد الساعات، ومن جهازه في القسم [Clocks] من الملف %i."};
constexpr THint Modem{u"Check the phone number in the clock setup, and that the clock's modem answers.",
                      u"تحقق من رقم الهاتف في إعداد الساعات، ومن أن مودم الساعة يرد."};
constexpr THint Library{u"Point its \"Simulator\" setting in the clock setup at a simulated device.",
                        u"وجّه إعداد \"Simulator\" الخاص بها في إعداد الساعات إلى جهاز محاكى."};
constexpr THint Program{u"Check the folder of the clock programs (ProgramFolder in the [Clocks] section of %i).",
                        u"تحقق من مجلد برامج الساعات (ProgramFolder في القسم [Clocks] من الملف %i)."};

// The number after "%" ties a detail to its place in both languages, so the Arabic form may put
// the details in another order. In the English form each number may stand only once, because it
// becomes the name of a capture group. A number used in the Arabic form or the hint but absent
// from the English one is filled with nothing.
struct TWording {
    const char16_t *English, *Arabic;
    // Null when the wording has no advice of its own; Show then looks for a hint among the
    // details.
    const THint *Hint = nullptr;
};

// Every reason a clock layer words, and the parts (what was asked, the
// clock's answer) that go into them.
constexpr TWording Wordings[] = {
    // Shared by all kinds.
    {u"Clock %1: %2", u"الساعة %1: %2"},
    {u"%1: %2", u"%1: %2"},
    {u"Unknown clock type for clock %1", u"نوع الساعة %1 غير معروف"},
    {u"Clock %1: this clock kind cannot be read yet", u"الساعة %1: لا يمكن قراءة هذا النوع من الساعات بعد"},
    {u"Cannot create a file in %1", u"تعذر إنشاء ملف في %1"},
    {u"Cannot create a converted file", u"تعذر إنشاء ملف الحركات المحولة"},
    {u"Cannot read %1: %2", u"تعذرت قراءة %1: %2"},
    {u"Cannot write %1: %2", u"تعذرت الكتابة في %1: %2"},
    {u"The file %1 cannot be read.", u"تعذرت قراءة الملف %1."},
    {u"The file %1 cannot be written.", u"تعذرت الكتابة في الملف %1."},
    {u"The file %1 exists already.", u"الملف %1 موجود من قبل."},
    {u"File not found: \n%1", u"الملف غير موجود: \n%1"},
    {u"the clock did not finish within %1 s; raise TimeLimit in the [Clocks] section of %2 (now %3 s)",
     u"لم تنته الساعة خلال %#1؛ زد قيمة TimeLimit في القسم [Clocks] من الملف %2 (الآن %#3)"},
    {u"The reading was stopped.", u"توقفت القراءة."},
    {u"Invalid IP address \"%1\"", u"عنوان IP \"%1\" غير صالح", &Setting},
    {u"Invalid TCP port %1", u"منفذ TCP رقم %1 غير صالح", &Setting},
    {u"Invalid phone number \"%1\"", u"رقم الهاتف \"%1\" غير صالح", &Setting},
    {u"Invalid COM port %1", u"منفذ COM رقم %1 غير صالح", &Setting},
    {u"The comm key must be a whole number from 0 to 999999.", u"يجب أن يكون مفتاح الاتصال عدداً صحيحاً من 0 إلى 999999.", &Setting},
    {u"The setting \"%1\" is not a whole number.", u"الإعداد \"%1\" ليس عدداً صحيحاً.", &Setting},
    {u"The setting \"Password\" holds a comm key outside 0 to 999999.",
     u"يحمل الإعداد \"Password\" مفتاح اتصال خارج المدى من 0 إلى 999999.", &Setting},
    {u"no device library is installed for this clock kind; its \"Simulator\" setting is empty",
     u"لا توجد مكتبة جهاز مثبتة لهذا النوع من الساعات؛ وإعداد \"Simulator\" الخاص به فارغ", &Library},
    {u"The simulated device's script %1 cannot be read.", u"تعذرت قراءة نص الجهاز المحاكى %1.", &Library},
    // Clocks read through their vendor's program.
    {u"The folder of the clock programs must be an absolute path", u"يجب أن يكون مجلد برامج الساعات مساراً كاملاً"},
    {u"%1 not found", u"%1 غير موجود", &Program},
    {u"%1 cannot be run", u"%1 غير قابل للتشغيل", &Program},
    {u"%1 could not be started: %2", u"تعذر بدء %1: %2", &Program},
    {u"%1 did not finish within %2 s and was stopped", u"لم ينته %1 خلال %#2 فتم إيقافه", &Silent2},
    {u"%1 ended abnormally", u"انتهى %1 بشكل غير طبيعي"},
    {u"Invalid terminal id \"%1\"", u"رقم الجهاز \"%1\" غير صالح", &Setting},
    {u"Invalid connection type %1", u"نوع الاتصال %1 غير صالح", &Setting},
    {u"Cannot write Acrocomm.ini: %1", u"تعذرت الكتابة في Acrocomm.ini: %1"},
    {u"[1] Instruction not executed.", u"[1] لم ينفذ الأمر."},
    {u"[2] Transmission cancelled.", u"[2] ألغي الإرسال."},
    {u"[3] Communication error.", u"[3] خطأ في الاتصال.", &Reach},
    {u"[4] Transmission aborted.", u"[4] توقف الإرسال قبل اكتماله."},
    {u"[5] Didn't receive response.", u"[5] لم يصل رد.", &Reach},
    {u"[6] Connection unsuccessful.", u"[6] لم ينجح الاتصال.", &Reach},
    {u"[8] Invalid format on commands.", u"[8] صيغة الأوامر غير صالحة."},
    {u"[9] Invalid instruction.", u"[9] أمر غير صالح."},
    {u"[10] Not configured for modem.", u"[10] غير مهيأ للمودم.", &Kind},
    {u"[11] Can not open file.", u"[11] تعذر فتح الملف."},
    {u"[13] Execution aborted.", u"[13] توقف التنفيذ قبل اكتماله."},
    {u"[%1] Unknown error.", u"[%1] خطأ غير معروف."},
    {u"Cannot write DuoPass.ini: %1", u"تعذرت الكتابة في DuoPass.ini: %1"},
    {u"DuoPass.exe wrote no TransFile.Txt", u"لم يكتب DuoPass.exe الملف TransFile.Txt"},
    {u"Cannot move TransFile.Txt to %1", u"تعذر نقل TransFile.Txt إلى %1"},
    {u"IDTI.EXE reported a failed download", u"أبلغ IDTI.EXE عن فشل التحميل"},
    // ZKTeco clocks.
    {u"The clock's port %1 cannot be opened: %2", u"تعذر فتح منفذ الساعة %1: %2", &Port},
    {u"The modem did not reach the clock: %1", u"لم يصل المودم إلى الساعة: %1", &Modem},
    {u"The modem did not connect within %1 s.", u"لم يتصل المودم خلال %#1.", &Modem},
    {u"The clock's port was closed: %1", u"أغلق منفذ الساعة: %1", &Reach},
    {u"The clock at %1:%2 cannot be reached: %3", u"تعذر الوصول إلى الساعة على %1:%2: %3", &Reach},
    {u"The clock asks for a comm key and none is set.", u"تطلب الساعة مفتاح اتصال ولم يحدد مفتاح.", &Key},
    {u"The clock refused the comm key.", u"رفضت الساعة مفتاح الاتصال.", &Key},
    {u"The clock answered the comm key with %1.", u"ردت الساعة على مفتاح الاتصال بـ %1.", &Key},
    {u"The clock refused the connection (%1).", u"رفضت الساعة الاتصال (%1).", &Kind},
    {u"Sending to the clock failed: %1", u"فشل الإرسال إلى الساعة: %1", &Reach},
    {u"The clock answered with data that is not a protocol frame.", u"ردت الساعة ببيانات ليست حزمة من حزم البروتوكول.", &Kind},
    {u"The clock answered with a damaged packet.", u"ردت الساعة بحزمة تالفة.", &Reach},
    {u"The clock did not answer within %1 s.", u"لم ترد الساعة خلال %#1.", &Silent},
    {u"The clock closed the connection.", u"أغلقت الساعة الاتصال.", &Reach},
    {u"The clock refused to %1 (%2).", u"رفضت الساعة %1 (%2)."},
    {u"free its transfer buffer", u"تفريغ ذاكرة النقل لديها"},
    {u"lock its keypad", u"قفل لوحة مفاتيحها"},
    {u"unlock its keypad", u"فتح لوحة مفاتيحها"},
    {u"clear its attendance log", u"مسح سجل الحضور لديها"},
    {u"The clock announced %1 bytes, more than any clock holds.", u"أعلنت الساعة عن %1 بايت، وهذا أكثر مما تحمله أي ساعة."},
    {u"The clock ended the transfer after %1 of %2 bytes (%3).", u"أنهت الساعة النقل بعد %1 من %2 بايت (%3).", &Reach},
    {u"The clock sent more data than it announced.", u"أرسلت الساعة بيانات أكثر مما أعلنت."},
    {u"The clock did not confirm the end of the transfer (%1).", u"لم تؤكد الساعة انتهاء النقل (%1)."},
    {u"The clock refused to send its data (%1).", u"رفضت الساعة إرسال بياناتها (%1).", &Kind},
    {u"The clock ended the transfer early (%1).", u"أنهت الساعة النقل قبل أوانه (%1).", &Reach},
    {u"The clock announced its data without a size.", u"أعلنت الساعة عن بياناتها دون أن تذكر حجمها."},
    {u"The clock answered the data request with %1.", u"ردت الساعة على طلب البيانات بـ %1.", &Kind},
    {u"Not connected to the clock.", u"لا اتصال بالساعة.", &Reach},
    {u"%1 The keypad stays locked until the next read: %2", u"%1 تبقى لوحة مفاتيح الساعة مقفلة حتى القراءة التالية: %2"},
    {u"The clock did not confirm the unlock of its keypad.", u"لم تؤكد الساعة فتح لوحة مفاتيحها.", &Reach},
    {u"OK", u"تم"},
    {u"error", u"خطأ"},
    {u"not authorised", u"غير مصرح"},
    {u"unknown command", u"أمر غير معروف"},
    {u"The attendance data ends before its length.", u"تنتهي بيانات الحضور قبل ذكر طولها."},
    {u"The attendance data holds %1 bytes but announces %2.", u"تحمل بيانات الحضور %1 بايت لكنها تعلن %2."},
    {u"The attendance data (%1 bytes, %2 records) has no known record layout.",
     u"بيانات الحضور (%1 بايت، %2 سجل) ليس لها شكل سجل معروف.", &Kind},
    // Hand readers.
    {u"The hand reader's port %1 cannot be opened.", u"تعذر فتح منفذ قارئ اليد %1.", &Port},
    {u"The hand reader's channel cannot be opened.", u"تعذر فتح قناة قارئ اليد.", &Reach},
    {u"The network layer for hand readers cannot start.", u"تعذر بدء طبقة الشبكة لقارئات اليد."},
    {u"The hand reader at %1:%2 cannot be reached.", u"تعذر الوصول إلى قارئ اليد على %1:%2.", &Reach},
    {u"The hand reader did not answer within %1 s.", u"لم يرد قارئ اليد خلال %#1.", &Silent},
    {u"The hand reader does not answer.", u"قارئ اليد لا يرد.", &Reach},
    {u"The hand reader did not finish within %1 s.", u"لم ينته قارئ اليد خلال %#1.", &Silent},
    {u"The hand reader stopped answering before the end of its log.", u"توقف قارئ اليد عن الرد قبل نهاية سجله.", &Reach},
    // iGuard terminals.
    {u"The iGuard terminal has no address.", u"جهاز iGuard ليس له عنوان.", &Setting},
    {u"The iGuard library cannot start.", u"تعذر بدء مكتبة iGuard."},
    {u"The iGuard terminal at %1 does not answer.", u"جهاز iGuard على %1 لا يرد.", &Reach},
    {u"The iGuard terminal at %1 did not export its log.", u"لم يصدر جهاز iGuard على %1 سجله.", &Reach},
    {u"The iGuard terminal at %1 did not clear its log.", u"لم يمسح جهاز iGuard على %1 سجله.", &Reach},
    {u"The iGuard export %1 cannot be read.", u"تعذرت قراءة ملف iGuard المصدر %1."},
    // VP-II S terminals.
    {u"The VP-II S terminal's port %1 cannot be opened.", u"تعذر فتح منفذ جهاز VP-II S %1.", &Port},
    {u"The VP-II S terminal did not finish its transfer within %1 s.", u"لم ينه جهاز VP-II S النقل خلال %#1.", &Silent},
    {u"The transfer file %1 cannot be written.", u"تعذرت الكتابة في ملف النقل %1."},
    // Amano terminals.
    {u"The Amano terminal did not answer %1 within %2 s.", u"لم ترد آلة أمانو على %1 خلال %#2.", &Silent2},
    {u"The Amano terminal refused %1.", u"رفضت آلة أمانو %1.", &Kind},
    {u"the connection", u"الاتصال"},
    {u"the request for %1", u"طلب %1"},
    {u"the file %1", u"الملف %1"},
    {u"the deletion of %1", u"حذف %1"},
    {u"The Amano terminal has no address.", u"آلة أمانو ليس لها عنوان.", &Setting},
    {u"There is no data in the amano machine.", u"لا توجد بيانات في آلة أمانو."},
    {u"%1 is missing: send the employees to the terminal first.", u"%1 غير موجود: أرسل الموظفين إلى الجهاز أولاً."},
    {u"The folder %1 cannot be made private to this user.", u"تعذر جعل المجلد %1 خاصاً بهذا المستخدم."},
    {u"The text encoding %1 is not known.", u"ترميز النص %1 غير معروف."},
    {u"Employees data not exist.", u"لا توجد بيانات موظفين."},
};

// One table entry made ready for matching; Match captures detail n in the group "dn".
struct TPattern {
    QRegularExpression Match;
    QString English, Arabic;
    const THint *Hint = nullptr;
    qsizetype Fixed = 0; // characters outside the details: the more, the surer
};

// Built once, on the first call, and only read after that. The order is part of the result:
// callers take the first match, so the forms with the most fixed text come first, and forms with
// equal amounts keep their table order.
const std::vector<TPattern> &Patterns()
{
    static const std::vector<TPattern> P = [] {
        static const QRegularExpression Slot(QStringLiteral("%(\\d)"));
        std::vector<TPattern> L;
        for (const TWording &W : Wordings) {
            TPattern T;
            T.English = QString::fromUtf16(W.English);
            T.Arabic = QString::fromUtf16(W.Arabic);
            T.Hint = W.Hint;
            QString Rx;
            qsizetype From = 0;
            for (auto It = Slot.globalMatch(T.English); It.hasNext();) {
                const auto M = It.next();
                // The fixed text is escaped because the wordings hold characters such as "[", "("
                // and "." that would otherwise act as pattern syntax.
                Rx += QRegularExpression::escape(T.English.mid(From, M.capturedStart() - From));
                // The match is lazy, so a detail ends at the first place where the following fixed
                // text fits: "Clock 5: a: b" gives d1 = "5" and d2 = "a: b". The "d" is there
                // because a group name cannot begin with a digit.
                Rx += QStringLiteral("(?<d%1>.*?)").arg(M.captured(1));
                // For "Clock %1: %2" this adds 6 for "Clock " and 2 for ": ", and the end of the
                // form adds 0. The total of 8 places it before "%1: %2", which has 2.
                T.Fixed += M.capturedStart() - From;
                From = M.capturedEnd();
            }
            Rx += QRegularExpression::escape(T.English.mid(From));
            T.Fixed += T.English.size() - From;
            // Anchoring makes the form cover the whole reason, which also stretches a last lazy
            // detail to the end. The option lets a detail run over line breaks, as a nested "File
            // not found: \n%1" needs.
            T.Match = QRegularExpression(QRegularExpression::anchoredPattern(Rx),
                                         QRegularExpression::DotMatchesEverythingOption);
            L.push_back(std::move(T));
        }
        // The most particular wording first: "Clock %1: %2" before "%1: %2".
        std::stable_sort(L.begin(), L.end(), [](const TPattern &A, const TPattern &B) { return A.Fixed > B.Fixed; });
        return L;
    }();
    return P;
}

struct TShown {
    QString Text, Hint;
};

// The fallback for %# details when there is no Count or the detail is not a whole number, such as
// "2.5".
QString CountSecondsPlain(const QString &Seconds) { return Seconds + QStringLiteral(" ثانية"); }

// Finds the wording of a reason and gives its text and hint separately. Every wording in the table
// has some fixed text, so a detail is always shorter than the reason it came from and the
// recursion ends. An entry consisting of "%1" alone would capture the whole reason again and never
// finish.
TShown Show(const QString &Reason, bool Arabic, const TCountSeconds &Count)
{
    if (Reason.isEmpty())
        return {};
    for (const TPattern &P : Patterns()) {
        const QRegularExpressionMatch M = P.Match.match(Reason);
        if (!M.hasMatch())
            continue;
        // Takes the digit as a character; a number the wording does not have gives an empty
        // string.
        auto Detail = [&](QChar N) { return M.captured(QStringLiteral("d") + N); };
        // The details go in one pass, so a detail holding "%2" stays as it is.
        auto Fill = [&](const QString &Form, bool ToArabic) {
            QString Out;
            for (qsizetype I = 0; I < Form.size(); ++I) {
                const QChar C = Form[I];
                // A null character stands in after the last one, so a "%" at the very end is
                // copied as it is.
                const QChar Next = I + 1 < Form.size() ? Form[I + 1] : QChar();
                if (C == u'%' && Next.isDigit()) {
                    // In Arabic the detail is translated as well: the "lock its keypad" in "The
                    // clock refused to lock its keypad (error)." has its own table entry. Details
                    // without one, such as an address, come back unchanged.
                    Out += ToArabic ? Show(Detail(Next), true, Count).Text : Detail(Next);
                    ++I;
                } else if (C == u'%' && Next == u'#' && I + 2 < Form.size() && Form[I + 2].isDigit()) {
                    const QString Seconds = Detail(Form[I + 2]);
                    bool Whole = false;
                    const qint64 N = Seconds.toLongLong(&Whole);
                    // The Arabic forms have no unit after %#1, so both branches must supply the
                    // number together with its word for seconds.
                    Out += Whole && Count ? Count(N) : CountSecondsPlain(Seconds);
                    I += 2;
                } else if (C == u'%' && Next == u'i') {
                    // Meant for hints: Patterns turns only "%" plus a digit into a detail, so a
                    // "%i" in an English wording would be matched as literal text.
                    Out += QFileInfo(IniFileName()).fileName();
                    ++I;
                } else {
                    Out += C;
                }
            }
            return Out;
        };
        TShown Out;
        // English text is the reason exactly as it came in; only the Arabic is rebuilt.
        Out.Text = Arabic ? Fill(P.Arabic, true) : Reason;
        if (P.Hint) {
            // The wording's own hint wins over one a nested reason might have, and it can use the
            // same details.
            Out.Hint = Fill(QString::fromUtf16(Arabic ? P.Hint->Arabic : P.Hint->English), Arabic);
        } else {
            // The hint of the first detail that has one (a nested reason).
            for (int N = 1; N <= 9 && Out.Hint.isEmpty(); ++N)
                if (const QString D = Detail(QChar(u'0' + N)); !D.isEmpty())
                    Out.Hint = Show(D, Arabic, Count).Hint;
        }
        return Out;
    }
    // A reason the table does not know is shown as it is, in English even when Arabic was asked
    // for, and without a hint.
    return {Reason, {}};
}

} // namespace

// Gives the text without a hint. English needs no lookup, so it returns before any matching.
QString ClockReasonText(const QString &Reason, bool Arabic, const TCountSeconds &CountSeconds)
{
    if (!Arabic || Reason.isEmpty())
        return Reason;
    return Show(Reason, true, CountSeconds).Text;
}

// Joins text and hint into one line for the user. Without a hint the text is returned untouched,
// with no full stop added.
QString ClockReasonShown(const QString &Reason, bool Arabic, const TCountSeconds &CountSeconds)
{
    const TShown S = Show(Reason, Arabic, CountSeconds);
    if (S.Hint.isEmpty())
        return S.Text;
    QString Text = S.Text.trimmed();
    // The text must end in a full stop before the hint follows. One ending in "(now 30 s)" gets
    // its stop after the bracket, and one that already has a stop gets no second.
    if (!Text.endsWith(u'.') && !Text.endsWith(u')'))
        Text += u'.';
    else if (Text.endsWith(u')'))
        Text += u'.';
    return Text + u' ' + S.Hint;
}

// Lists the English forms in table order, placeholders included, along with fragments such as
// "lock its keypad" that serve only as details.
QStringList ClockReasonWordings()
{
    QStringList L;
    for (const TWording &W : Wordings)
        L << QString::fromUtf16(W.English);
    return L;
}
