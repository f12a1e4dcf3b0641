/*
 * Tests late binding against a small Account class whose member table maps names to ids and C++
 * members. A call on Object looks the name up without regard to case, converts the Variant
 * arguments to the member's parameter types, runs it and hands back a Variant. Failures on the
 * way, whether in the lookup, the conversion or the member itself, come back as runtime error
 * numbers, with source and description where a test asks for them. The constructor and destructor
 * keep a count of live accounts, which the lifetime test uses. The last parts check the text form
 * of Guid and that answers are independent of the caller's variables.
 */
#include "platform/com/Automation.h"

#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dz::com;
using dz::testing::errorOf;

namespace {

// Raised by the constructor and lowered by the destructor; tests compare it with a value read
// beforehand, not with zero.
int g_alive = 0;

class Account : public Automation<Account> {
public:
    Account() { ++g_alive; }
    ~Account() override { --g_alive; }

    std::string Owner;
    double Balance = 0;
    std::int16_t Level = 1;

    // The check comes before the addition, so a refused amount leaves Balance as it was.
    double Deposit(double amount) {
        if (amount <= 0) raise("Account", "Nothing to deposit");
        return Balance += amount;
    }
    // Uses the first character of fill, or a space when it is empty: width 2, "*" and owner "Bo"
    // give "**Bo".
    std::string Label(std::int16_t width, std::string fill) const {
        return std::string(static_cast<std::size_t>(width), fill.empty() ? ' ' : fill[0]) + Owner;
    }
    // Both results leave through assign, which writes through a reference: a balance of 12.25
    // gives 12 and 0.25.
    void Split(Variant& whole, Variant& fraction) {
        double v = Balance;
        whole.assign(Variant(static_cast<std::int32_t>(v)));
        fraction.assign(Variant(v - static_cast<std::int32_t>(v)));
    }
    std::string Kind() const { return "Savings"; }
    // The mask keeps the index within the two entries: slot 3 becomes 1, so it shares the entry of
    // slot 1.
    void SetNickname(std::int16_t slot, std::string value) { nick_[slot & 1] = value; }
    std::string Nickname(std::int16_t slot) const { return nick_[slot & 1]; }
    // A standard exception rather than an automation error, so the dispatch layer has to translate
    // it.
    void Throw() { throw std::logic_error("inner fault"); }
    Variant Echo(Variant& v) { return v; }

    // The table is built once, on first use, and shared by the instances. Nickname has a getter
    // and a letter under the same id, 14, so one name serves both directions; Kind has a getter
    // alone, which is why assigning to it raises 438.
    static const ClassMembers<Account>& members() {
        static const auto m = ClassMembers<Account>("Account", "Bank")
            .field("Owner", 1, &Account::Owner)
            .field("Balance", 2, &Account::Balance)
            .field("Level", 3, &Account::Level)
            .method("Deposit", 10, &Account::Deposit)
            .method("Label", 11, &Account::Label)
            .method("Split", 12, &Account::Split)
            .getter("Kind", 13, &Account::Kind)
            .getter("Nickname", 14, &Account::Nickname)
            .letter("Nickname", 14, &Account::SetNickname)
            .method("Throw", 15, &Account::Throw)
            .method("Echo", 16, &Account::Echo);
        return m;
    }

private:
    std::string nick_[2];
};

} // namespace

TEST(Dispatch, NamesAreFoundWithoutRegardToCase) {
    Object a(makeObject<Account>());
    EXPECT_EQ(a.idOf("Deposit"), 10);
    EXPECT_EQ(a.idOf("DEPOSIT"), 10);
    EXPECT_EQ(a.idOf("deposit"), 10);
    EXPECT_TRUE(a.hasMember("owner"));
    EXPECT_FALSE(a.hasMember("Withdraw"));
    // An unknown name raises 438 whatever arguments come with it.
    EXPECT_EQ(errorOf([&] { a.call("Withdraw", {Variant(1)}); }), 438);
    EXPECT_EQ(a.get("kind").toString(), "Savings");
    EXPECT_EQ(a.ref()->TypeName(), "Account");
}

TEST(Dispatch, FieldsGetAndLetWithConversion) {
    Object a(makeObject<Account>());
    a.let("Owner", Variant("Ann"));
    a.let("Level", Variant("7"));       // text converted to the field's type
    a.let("Balance", Variant(std::int16_t{12}));
    EXPECT_EQ(a.get("Owner").toString(), "Ann");
    EXPECT_EQ(a.get("Level").vt(), VT_I2);
    EXPECT_EQ(a.get("Level").toInt16(), 7);
    EXPECT_EQ(a.get("Balance").vt(), VT_R8);
    // 70000 fits the 32-bit Variant but not the 16-bit field, whose largest value is 32767.
    EXPECT_EQ(errorOf([&] { a.let("Level", Variant(70000)); }), 6);
    EXPECT_EQ(errorOf([&] { a.let("Level", Variant("many")); }), 13);
    EXPECT_EQ(errorOf([&] { a.let("Kind", Variant("x")); }), 438); // read-only
    // The refused assignments left the earlier 7 in place, so conversion has to succeed before the
    // field is written.
    EXPECT_EQ(a.get("Level").toInt16(), 7);
}

TEST(Dispatch, ArgumentCountsAndTypes) {
    Object a(makeObject<Account>());
    a.let("Owner", Variant("Bo"));
    EXPECT_EQ(a.call("Label", {Variant(std::int16_t{2}), Variant("*")}).toString(), "**Bo");
    // Too few arguments raise 449 and too many raise 450.
    EXPECT_EQ(errorOf([&] { a.call("Label", {Variant(2)}); }), 449);
    EXPECT_EQ(errorOf([&] { a.call("Label", {Variant(2), Variant("*"), Variant(3)}); }), 450);
    EXPECT_EQ(errorOf([&] { a.call("Label", {Variant("two"), Variant("*")}); }), 13);
    // The count is right here, but a left-out value in a required place is treated like an absent
    // argument.
    EXPECT_EQ(errorOf([&] { a.call("Label", {Variant::missing(), Variant("*")}); }), 449);
    // An object reference holding Nothing is a type mismatch for a number parameter, 13 and not
    // 91.
    EXPECT_EQ(errorOf([&] { a.call("Label", {Variant(DispatchRef()), Variant("*")}); }), 13);
}

TEST(Dispatch, PropertyWithArgumentsAndLet) {
    Object a(makeObject<Account>());
    a.let("Nickname", Variant("Ace"), {Variant(1)});
    EXPECT_EQ(a.get("Nickname", {Variant(1)}).toString(), "Ace");
    EXPECT_EQ(a.get("Nickname", {Variant(0)}).toString(), "");
    // Slot 3 masks to 1, the entry set above.
    EXPECT_EQ(CallByName(a, "Nickname", vbGet, {Variant(3)}).toString(), "Ace");
    // With vbLet the new value comes last, after the index, whereas let takes the value ahead of
    // the index list.
    CallByName(a, "Nickname", vbLet, {Variant(0), Variant("Zed")});
    EXPECT_EQ(a.get("Nickname", {Variant(0)}).toString(), "Zed");
}

TEST(Dispatch, ByReferenceArgumentsWriteBack) {
    Object a(makeObject<Account>());
    a.let("Balance", Variant(12.25));
    Variant whole, fraction;
    a.call("Split", {Variant::byRef(whole), Variant::byRef(fraction)});
    EXPECT_EQ(whole.toInt32(), 12);
    // 0.25 is exact in binary, so comparing doubles for equality is sound here.
    EXPECT_EQ(fraction.toDouble(), 0.25);
    // Passed by value, the caller's values stay as they were.
    Variant w2(std::int16_t{5}), f2;
    // The list holds copies of w2 and f2, so what Split assigns does not reach the originals.
    a.call("Split", {w2, f2});
    EXPECT_EQ(w2.toInt16(), 5);
}

TEST(Dispatch, ErrorsCrossWithNumberSourceAndDescription) {
    Object a(makeObject<Account>());
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { a.call("Deposit", {Variant(0)}); }, &e), vbObjectError);
    EXPECT_EQ(e.source(), "Account");
    EXPECT_EQ(e.description(), "Nothing to deposit");
    // A runtime error without a source takes the library's name.
    EXPECT_EQ(errorOf([&] { a.call("Deposit", {Variant("x")}); }, &e), 13);
    // "Bank" is the second name given to ClassMembers in the member table.
    EXPECT_EQ(e.source(), "Bank");
    EXPECT_EQ(e.description(), "Type mismatch");
    // A stray C++ exception becomes an automation error, not a crash.
    EXPECT_EQ(errorOf([&] { a.call("Throw"); }, &e), 440);
    EXPECT_NE(e.description().find("inner fault"), std::string::npos);
    // The failed deposits changed nothing, so 0 + 5 gives 5, and the object still works after the
    // exception.
    EXPECT_EQ(a.call("Deposit", {Variant(5)}).toDouble(), 5.0);
}

TEST(Dispatch, NothingRaises91) {
    Object none;
    EXPECT_TRUE(none.isNothing());
    EXPECT_EQ(errorOf([&] { none.get("Owner"); }), 91);
}

TEST(Dispatch, ObjectsLiveAsLongAsTheirLastReference) {
    int before = g_alive;
    {
        Object a(makeObject<Account>());
        EXPECT_EQ(g_alive, before + 1);
        Variant held = a;
        Object b(held);
        // The three references are a, held and b; a Variant holding an object counts as one.
        EXPECT_EQ(static_cast<Account*>(b.get())->refCount(), 3u);
        // Dropping a leaves held and b, so the account must survive.
        a = Object();
        EXPECT_EQ(g_alive, before + 1);
        Ref<IDispatch> viaQuery = b.ref().query<IDispatch>(IID_IDispatch);
        EXPECT_TRUE(viaQuery);
        // Asking for an identity the object does not implement gives an empty reference instead of
        // raising.
        EXPECT_FALSE(b.ref().query<IDispatch>(Guid::fromString("{12345678-1234-1234-1234-123456789ABC}")));
    }
    EXPECT_EQ(g_alive, before);
}

TEST(Guid, ParsesAndPrints) {
    auto g = Guid::parse("{b1d9e5ae-ede3-47f9-a963-d37f369d2a0a}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toString(), "{B1D9E5AE-EDE3-47F9-A963-D37F369D2A0A}");
    // Braces are optional when parsing, while toString above writes them, with capital letters.
    EXPECT_EQ(Guid::parse("B1D9E5AE-EDE3-47F9-A963-D37F369D2A0A"), g);
    // Three malformed forms: a last group one digit short, a plus where a dash belongs, and G,
    // which is no hexadecimal digit.
    EXPECT_FALSE(Guid::parse("{B1D9E5AE-EDE3-47F9-A963-D37F369D2A0}"));
    EXPECT_FALSE(Guid::parse("{B1D9E5AE+EDE3-47F9-A963-D37F369D2A0A}"));
    EXPECT_FALSE(Guid::parse("{G1D9E5AE-EDE3-47F9-A963-D37F369D2A0A}"));
}

TEST(Dispatch, AnAnswerNeverRefersToTheCallersArgument) {
    Object a(makeObject<Account>());
    Variant answer;
    {
        Variant arg(std::int16_t{7});
        answer = a.call("Echo", {Variant::byRef(arg)});
        // The argument is overwritten and then destroyed before the checks, so an answer still
        // tied to it could not show the integer 7.
        arg = Variant("changed");
    }
    // The argument is gone; the answer kept its own value.
    EXPECT_FALSE(answer.isByRef());
    EXPECT_EQ(answer.vt(), VT_I2);
    EXPECT_EQ(answer.toInt16(), 7);
}
