/*
 * Pins down how variable texts become bools, numbers, points and strings, and how TClipVar fills
 * its fields. A value can be read directly from the scene or as a named part of a struct variable,
 * and the two sets of readers follow different rules, so several tests feed the same text to both.
 * In the scene readers the return value tells whether a usable variable was there, while the
 * output receives either the parsed value or the default. Loops call Clear() before defining a
 * name again, because a second definition is refused.
 */
#include "ClipsTestSupport.h"
#include "clips/ClipVar.h"
#include "clips/Scene.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

namespace {

using ClipsTest::Plain;
using ClipsTest::Struct;

class SceneVariablesTest : public ::testing::Test {
protected:
    std::shared_ptr<Scene> mScene = Scene::Create();
};

// Any text other than "1" or "true", in exactly that case, reads as false, and the call still
// returns true because the variable exists.
TEST_F(SceneVariablesTest, GetVarBoolTakesOnlyOneAndTrue)
{
    const struct {
        const wchar_t* value;
        bool expected;
    } cases[] = {{L"1", true}, {L"true", true}, {L"TRUE", false}, {L"yes", false}, {L"0", false}, {L"", false}};
    for (const auto& c : cases) {
        // The value is a wide string, which a narrow message cannot show as text, so its length is
        // printed.
        SCOPED_TRACE(testing::Message() << "value " << std::wstring(c.value).size());
        mScene->Clear();
        mScene->DefineVariable("flag", Plain(c.value));
        // Both the starting value and the default are the opposite of what is expected, so neither
        // an untouched output nor a fallback can pass.
        bool out = !c.expected;
        EXPECT_TRUE(mScene->GetVarBool("flag", out, !c.expected));
        EXPECT_EQ(out, c.expected);
    }
    bool out = false;
    EXPECT_FALSE(mScene->GetVarBool("missing", out, true));
    EXPECT_TRUE(out);
}

// The direct reader is decimal and stops at the first other character, so "0x10" is 0, and it
// clamps large values to the int limits. The struct reader understands the 0x prefix, giving 16,
// and falls back to the default when the value does not fit. Text without digits gives 0 in both,
// not the default.
TEST_F(SceneVariablesTest, PlainAndSubIntegerReadersDiffer)
{
    const struct {
        const wchar_t* value;
        int varInt;
        int subInt;
    } cases[] = {
        {L"0x10", 0, 16},
        {L"12abc", 12, 12},
        {L"42", 42, 42},
        {L"99999999999", INT_MAX, -7},
        {L"-99999999999", INT_MIN, -7},
        {L"  -5", -5, -5},
        {L"abc", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        mScene->Clear();
        mScene->DefineVariable("plain", Plain(c.value));
        mScene->DefineVariable("group", Struct({{"n", c.value}}));
        int out = 1;
        EXPECT_TRUE(mScene->GetVarInt("plain", out, -7));
        EXPECT_EQ(out, c.varInt);
        errno = ERANGE;  // left over from an earlier call: must not make "42" the default
        EXPECT_TRUE(mScene->FindVariable("group")->GetSubInt("n", out, -7));
        EXPECT_EQ(out, c.subInt);
    }
    int out = 1;
    EXPECT_FALSE(mScene->GetVarInt("missing", out, 9));
    EXPECT_EQ(out, 9);
}

// Here the struct reader is the narrower one: it stops at the exponent, so "1e3" is 1, and it
// takes the default for "-.5" and "x". The direct reader gives 1000, -0.5 and 0.
TEST_F(SceneVariablesTest, PlainAndSubFloatReadersDiffer)
{
    const struct {
        const wchar_t* value;
        float varFloat;
        float subFloat;
    } cases[] = {
        {L"1e3", 1000.0f, 1.0f},
        {L"-.5", -0.5f, 7.0f},
        {L".5", 0.5f, 0.5f},
        {L"+3", 3.0f, 3.0f},
        {L"x", 0.0f, 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        mScene->Clear();
        mScene->DefineVariable("plain", Plain(c.value));
        mScene->DefineVariable("group", Struct({{"f", c.value}}));
        float out = -1.0f;
        EXPECT_TRUE(mScene->GetVarFloat("plain", out, 7.0f));
        EXPECT_FLOAT_EQ(out, c.varFloat);
        mScene->FindVariable("group")->GetSubFloat("f", out, 7.0f);
        EXPECT_FLOAT_EQ(out, c.subFloat);
    }
}

// Unlike GetVarBool, this reader accepts "yes". Each default is the opposite of the stored word,
// so a correct result must come from the text.
TEST_F(SceneVariablesTest, SubBoolAcceptsOnlyTheFourWords)
{
    mScene->DefineVariable("group", Struct({{"a", L"yes"}, {"b", L"1"}, {"c", L"false"}}));
    const sVar& group = *mScene->FindVariable("group");
    bool out = false;
    EXPECT_TRUE(group.GetSubBool("a", out, true));
    EXPECT_TRUE(out);
    group.GetSubBool("b", out, false);
    EXPECT_TRUE(out);
    group.GetSubBool("c", out, true);
    EXPECT_FALSE(out);
    EXPECT_FALSE(group.GetSubBool("missing", out, true));
    EXPECT_TRUE(out);
}

TEST_F(SceneVariablesTest, GetVarPointNeedsAStructAndKeepsMissingComponents)
{
    mScene->DefineVariable("plain", Plain(L"3"));
    mScene->DefineVariable("onlyX", Struct({{"name", L"onlyX"}, {"x", L"12.5"}}));
    mScene->DefineVariable("both", Struct({{"x", L"1"}, {"y", L"-2"}}));
    const float defaults[2] = {5.0f, 6.0f};
    float out[2] = {0.0f, 0.0f};
    EXPECT_FALSE(mScene->GetVarPoint("plain", out, defaults));
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 6.0f);
    EXPECT_FALSE(mScene->GetVarPoint("missing", out, defaults));
    // One component is enough for success: x is read as 12.5 and y ends at the default 6. A plain
    // value fails even though it is a number.
    EXPECT_TRUE(mScene->GetVarPoint("onlyX", out, defaults));
    EXPECT_EQ(out[0], 12.5f);
    EXPECT_EQ(out[1], 6.0f);
    EXPECT_TRUE(mScene->GetVarPoint("both", out, defaults));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -2.0f);
}

// In the source, a\\nb is four characters with a real backslash, and a\nb is three with a line
// break. GetVarWString converts the escape only in the default and returns stored text as it is.
// GetSubWString converts the stored text and leaves the default alone.
TEST_F(SceneVariablesTest, WideTextsAreUnescapedOnOppositeSides)
{
    mScene->DefineVariable("text", Plain(L"a\\nb"));
    mScene->DefineVariable("group", Struct({{"name", L"group"}, {"t", L"a\\nb"}}));
    std::wstring out;
    EXPECT_FALSE(mScene->GetVarWString("missing", out, L"a\\nb"));
    EXPECT_EQ(out, L"a\nb");
    EXPECT_TRUE(mScene->GetVarWString("text", out, L""));
    EXPECT_EQ(out, L"a\\nb");
    // GetWString also tidies its default: two spaces in a row come back as one.
    EXPECT_EQ(mScene->GetWString("missing", L"x  y"), L"x y");

    const sVar& group = *mScene->FindVariable("group");
    EXPECT_TRUE(group.GetSubWString("t", out, L""));
    EXPECT_EQ(out, L"a\nb");
    EXPECT_FALSE(group.GetSubWString("missing", out, L"a\\nb"));
    EXPECT_EQ(out, L"a\\nb");

    std::string narrow;
    EXPECT_TRUE(group.GetSubString("name", narrow, "default"));
    EXPECT_EQ(narrow, "group");
    EXPECT_TRUE(mScene->GetVarString("text", narrow, ""));
    EXPECT_EQ(narrow, "a\\nb");
    EXPECT_FALSE(mScene->GetVarString("missing", narrow, "d"));
    EXPECT_EQ(narrow, "d");
}

// A struct is a plain list that may repeat a name, so order decides: k gives 1, and the second
// entry is never reached.
TEST_F(SceneVariablesTest, SubVariableLookupTakesTheFirstOfAName)
{
    mScene->DefineVariable("group", Struct({{"k", L"1"}, {"k", L"2"}}));
    int out = 0;
    mScene->FindVariable("group")->GetSubInt("k", out, 0);
    EXPECT_EQ(out, 1);
}

TEST_F(SceneVariablesTest, DefineVariableKeepsTheFirstValue)
{
    EXPECT_TRUE(mScene->DefineVariable("v", Plain(L"first")));
    EXPECT_FALSE(mScene->DefineVariable("v", Plain(L"second")));
    EXPECT_EQ(mScene->GetWString("v", L""), L"first");
    mScene->Clear();
    EXPECT_EQ(mScene->FindVariable("v"), nullptr);
}

TEST(ClipVarTest, ConstructorsFillAllThreeFields)
{
    const struct {
        TClipVar var;
        const wchar_t* text;
        int intValue;
        float floatValue;
    } cases[] = {
        {TClipVar(2.75f), L"2.750000", 2, 2.75f},
        {TClipVar(-2.75f), L"-2.750000", -2, -2.75f},
        {TClipVar(std::wstring(L"5")), L"5", 0, 0.0f},
        {TClipVar(true), L"true", 1, 1.0f},
        {TClipVar(false), L"false", 0, 0.0f},
        {TClipVar(7), L"7", 7, 7.0f},
        {TClipVar(), L"", 0, 0.0f},
        {TClipVar(1e20f), L"100000002004087734272.000000", 0, 1e20f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.var.GetText(), c.text);
        EXPECT_EQ(c.var.GetInt(), c.intValue);
        EXPECT_EQ(c.var.GetFloat(), c.floatValue);
    }
}

TEST(ClipVarTest, CloneCopiesEveryField)
{
    const TClipVar source(3);
    // Clone returns a base pointer, so the cast also proves that the copy kept its real type.
    const auto copy = std::dynamic_pointer_cast<TClipVar>(source.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetText(), L"3");
    EXPECT_EQ(copy->GetInt(), 3);
    EXPECT_EQ(copy->GetFloat(), 3.0f);
}

} // namespace
