/*
 * Checks how escapes in package text are expanded and how condition texts are judged. Readable
 * forms such as ${var:1} pass through pack::encodeText, which turns them into the escape bytes
 * SubstituteText works on, while malformed input is given as raw bytes. Registry values and
 * services are set up in the temporary prefix before the expansions that read them.
 */
#include "Kitterby/core/Expansion.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "platform/registry/Registry.h"
#include "platform/services/Services.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

using namespace kitterby;

namespace {
QelString expand(const std::string& escaped, const QelStringList& vars = {}) {
    return SubstituteText(QelString(pack::encodeText(escaped)), vars);
}
// SubstituteText reports an error by throwing a QelString, so an empty result here means that
// nothing was thrown.
std::string failureOf(const std::string& raw) {
    try {
        SubstituteText(QelString(raw), QelStringList());
    } catch (const QelString& e) {
        return e.Str();
    }
    return "";
}
} // namespace

TEST(Expansion, VariablesRegistryServicesAndFolders) {
    dz::testing::TempPrefix prefix;
    ResetSpecialFolderCache();
    QelStringList vars;
    vars.Add("one");
    EXPECT_EQ(expand("plain text").Str(), "plain text");
    EXPECT_EQ(expand("a${var:1}b", vars).Str(), "aoneb");
    EXPECT_EQ(failureOf(pack::encodeText("${var:2}")), "Illegal variable reference");
    // Variables count from 1, and failureOf passes an empty list, so 2 lies past the end and 0
    // below the start.
    EXPECT_EQ(failureOf(pack::encodeText("${var:0}")), "Illegal variable reference");

    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, "Software\\Club", "Path", "C:\\Club");
    dz::reg::setDword(dz::reg::HKEY_LOCAL_MACHINE, "Software\\Club", "Count", 3);
    EXPECT_EQ(expand("${reg:L:Software\\Club|Path|none}\\x").Str(), "C:\\Club\\x");
    EXPECT_EQ(expand("${reg:L:Software\\Club|Count|dflt}").Str(), "dflt"); // a number gives the default
    EXPECT_EQ(expand("${reg:U:Software\\Club|Path|dflt}").Str(), "dflt");
    // the default field may end the text without a line feed
    EXPECT_EQ(SubstituteText(QelString("\x01\x02LSoftware\\None\nv\nlast"), vars).Str(), "last");
    EXPECT_EQ(failureOf("\x01\x02XSoftware\nv\nd"), "Unrecognised registry section.");

    SetServiceTiming(1, 50);
    dz::svc::ServiceConfig cfg;
    ASSERT_EQ(dz::svc::createService("Scorer", cfg), 0u);
    // A "0" does not tell a service that isn't paused from one that doesn't exist; only the paused
    // state gives "1".
    EXPECT_EQ(expand("${svc:Scorer}").Str(), "0");
    dz::svc::setState("Scorer", dz::svc::SERVICE_PAUSED);
    EXPECT_EQ(expand("${svc:Scorer}").Str(), "1");
    EXPECT_EQ(expand("${svc:Missing}").Str(), "0");

    QelString docs = expand("${folder:M}");
    EXPECT_FALSE(docs.IsEmpty());
    EXPECT_TRUE(docs.StartsWith("C:\\", false));
    EXPECT_EQ(failureOf("\x01\x04X"), "Unrecognised folder designation in install file");
    EXPECT_EQ(failureOf("abc\x01"), "Unrecognised escape code");
    EXPECT_EQ(failureOf("\x01\x09"), "Unrecognised escape code");
}

TEST(Conditions, NumbersTextsAndTruthWords) {
    struct Case { const char* text; bool holds; };
    // "10>9" holds only as numbers, since as text "10" sorts before "9"; the x in "10>9x" forces
    // that text comparison. 4294967295 equals -1 because both have the same 32 bits.
    const Case cases[] = {
        {"10>9", true}, {"10>9x", false}, {"0x1F=31", true}, {"0x=0", false}, {"abc=ABC", true},
        {"Yes", true}, {"true", true}, {"No", false}, {"false", false}, {"0", false}, {"", false},
        {"1 5", true}, {"-1<0", true}, {"4294967295=-1", true}, {"a<=b", false}, {"b<a", false},
        {"ab<abc", true}, {" t", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateCondition(QelString(c.text)), c.holds) << c.text;
}
