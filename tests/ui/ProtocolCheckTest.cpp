/*
 * Checks CheckProtocols, which reports bad parameter values in a protocol set through a message
 * box and returns whether the set passed. Each table case damages one value in the first protocol
 * of one kind of a fresh TestSet. It then expects either a pass with no box, or a refusal with
 * exactly one Ok error box holding an exact Russian text. The cases mark what counts as a fault: a
 * decimal comma, a jump to a step that is not there (names compared exactly), or a value outside
 * its table, but not a number out of range nor free text. Further tests show each failing kind
 * speaks once and the built-in set passes.
 */
#include "ui/settings/ProtocolCheck.h"

#include "tests/ui/ProtocolSetFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using korvane::test::FakeMessageBox;
using korvane::test::StepNamed;
using korvane::test::TestSet;
using korvane::test::ValueNamed;

namespace {

struct DamageCase {
    const char* name;
    int kind; // 1..4: the kind whose first protocol is damaged
    std::function<void(TProtocolRec&)> damage;
    QString message; // empty: the check passes
    // Lets gtest name a failing case by its name instead of printing the struct's bytes, which
    // include a std::function.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class CheckProtocolsTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(CheckProtocolsTest, ShowsTheExactMessageAndRefusesOnlyADamagedSet)
{
    const DamageCase& c = GetParam();
    std::unique_ptr<TProtocolSet> set = TestSet();
    // kind counts from 1 and Protocols from 0, so kind 1 damages Protocols[0]; front() needs that
    // kind to hold at least one protocol.
    c.damage(set->Protocols[std::size_t(c.kind - 1)].front());
    FakeMessageBox box;
    const bool ok = CheckProtocols(*set, box);
    if (c.message.isEmpty()) {
        EXPECT_TRUE(ok);
        // If a passing case shows boxes anyway, the failure lists every text that was shown.
        EXPECT_TRUE(box.shown.isEmpty()) << box.texts().join(u'\n').toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    // ASSERT, not EXPECT, so shown[0] is never read when no box came.
    ASSERT_EQ(box.shown.size(), 1);
    EXPECT_EQ(box.shown[0].text, c.message);
    EXPECT_EQ(box.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(box.shown[0].icon, MessageIcon::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckProtocolsTest,
    ::testing::Values(
        DamageCase{"Clean", 1, [](TProtocolRec&) {}, {}},
        DamageCase{"DecimalComma", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Пауза1")), QStringLiteral("Длительность")).Value =
                           QStringLiteral("1,5");
                   },
                   QStringLiteral("В протоколе \"Тест\" у элемента \"Пауза\" неверное значение параметра "
                                  "\"Пауза1: Длительность\"")},
        DamageCase{"OutOfRangeIsNoError", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Пауза1")), QStringLiteral("Длительность")).Value =
                           QStringLiteral("5000");
                   },
                   {}},
        DamageCase{"MissingJumpTarget", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Переход1")), QStringLiteral("*Элемент")).Value =
                           QStringLiteral("Нет такого");
                   },
                   QStringLiteral("В протоколе \"Тест\" у элемента \"Переход\" отсутствует параметр "
                                  "\"Переход1: *Элемент\"")},
        DamageCase{"JumpTargetComparedExactly", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Переход1")), QStringLiteral("*Элемент")).Value =
                           QStringLiteral("пауза1");
                   },
                   QStringLiteral("В протоколе \"Тест\" у элемента \"Переход\" отсутствует параметр "
                                  "\"Переход1: *Элемент\"")},
        DamageCase{"TableValueNotInTable", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Режим1")), QStringLiteral("Скорость")).Value =
                           QStringLiteral("9600");
                   },
                   QStringLiteral("В протоколе \"Тест\" у элемента \"Режим приема/передачи\" неверное значение "
                                  "параметра \"Режим1: Скорость\"")},
        DamageCase{"TextIsNotChecked", 1,
                   [](TProtocolRec& p) {
                       ValueNamed(StepNamed(p, QStringLiteral("Строка1")), QStringLiteral("Строка")).Value =
                           QStringLiteral("anything at all, 1,5");
                   },
                   {}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(CheckProtocols, ChecksEveryKindAndEachFailingKindSpeaksOnce)
{
    std::unique_ptr<TProtocolSet> set = TestSet();
    ValueNamed(StepNamed(set->Protocols[0].front(), QStringLiteral("Пауза1")), QStringLiteral("Длительность")).Value =
        QStringLiteral("1,5");
    // A second fault in kind 1 is not reported: the first ends the list.
    ValueNamed(StepNamed(set->Protocols[0].front(), QStringLiteral("Переход1")), QStringLiteral("*Элемент")).Value =
        QStringLiteral("nowhere");
    // Kind 4 is damaged at the first numeric parameter found in its first protocol; the !numeric
    // test keeps numeric and owner at that first match.
    TProtocolRec& last = set->Protocols[3].front();
    TParamValue* numeric = nullptr;
    const TElementRec* owner = nullptr;
    for (TElementRec& e : last.Elements)
        for (TParamValue& v : e.Params)
            if (!numeric && v.Def && v.Def->kind() == ParamKind::Numeric) {
                numeric = &v;
                owner = &e;
            }
    ASSERT_NE(numeric, nullptr);
    numeric->Value = QStringLiteral("x");

    FakeMessageBox box;
    EXPECT_FALSE(CheckProtocols(*set, box));
    // Two boxes: kind 1's first fault, then kind 4's; kinds 2 and 3 are clean.
    ASSERT_EQ(box.shown.size(), 2);
    EXPECT_EQ(box.shown[0].text, QStringLiteral("В протоколе \"Тест\" у элемента \"Пауза\" неверное значение "
                                                 "параметра \"Пауза1: Длительность\""));
    // Built from the names found above, so the expected text holds whichever step of kind 4 has
    // the first numeric parameter.
    EXPECT_EQ(box.shown[1].text, QStringLiteral("В протоколе \"") + last.Name + QStringLiteral("\" у элемента \"")
                                     + owner->ClassDef->Name + QStringLiteral("\" неверное значение параметра \"")
                                     + owner->Name + QStringLiteral(": ") + numeric->Def->Name + QStringLiteral("\""));
}

TEST(CheckProtocols, BuiltInSetPasses)
{
    FakeMessageBox box;
    int err = 0;
    // The same fake box takes any message the build shows, so the empty check below covers the
    // build as well as the check.
    std::unique_ptr<TProtocolSet> set = BuildDefaultProtocolSet(err, box);
    EXPECT_TRUE(CheckProtocols(*set, box));
    EXPECT_TRUE(box.shown.isEmpty());
}

} // namespace
