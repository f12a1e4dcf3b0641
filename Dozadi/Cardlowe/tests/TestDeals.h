// Deals and helpers shared by the deal model's tests.
#pragma once

#include "Cardlowe/model/cHand.h"
#include "Cardlowe/model/cHandSet.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cardlowe::testing {

struct Deal {
    std::string N, E, S, W; // normalised holdings
    const std::string& seat(char c) const { return c == 'N' ? N : c == 'E' ? E : c == 'S' ? S : W; }
};

inline const Deal kDeal1{"Q953;85;J532;T42", "2;Q7642;A8;AK763", "AKJ4;KT9;K76;J98", "T876;AJ3;QT94;Q5"};
inline const Deal kDeal2{"T865;Q653;AJ64;2", "72;K97;T9;KQ9874", "AK3;T2;KQ875;A65", "QJ94;AJ84;32;JT3"};
inline const Deal kDeal3{"J843;A85;AQJ84;2", "KQ9;T963;97;T965", "752;KJ72;K5;AQJ4", "AT6;Q4;T632;K873"};
inline const Deal kDeal4{"7;AJ65;Q43;AJT32", "Q42;3;KJ82;KQ985", "AJ63;KT74;A976;4", "KT985;Q982;T5;76"};
// North all spades, East all hearts, South all diamonds, West all clubs.
inline const Deal kSuits{"AKQJT98765432;;;", ";AKQJT98765432;;", ";;AKQJT98765432;", ";;;AKQJT98765432"};

inline std::vector<std::string> suitsOf(const std::string& holding) {
    std::vector<std::string> out(4);
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = holding.find(';', start);
        out[i] = holding.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

inline void setSeat(cHand& b, const char* seat, const std::string& holding) {
    const auto s = suitsOf(holding);
    bool updated = false;
    b.SetHand(seat, s[0], s[1], s[2], s[3], updated);
}

// Enters North, South and the board's third seat.
inline void enter(cHand& b, const Deal& d) {
    setSeat(b, "N", d.N);
    setSeat(b, "S", d.S);
    setSeat(b, "L", b.CalculateWest() ? d.E : d.W);
}

// The deal as the board holds it, the computed seat included (complete boards).
inline Deal dealOf(const cHand& b) {
    auto norm = [&](const char* seat) { return cHand::NormaliseHolding(b.GetHand(seat, true)); };
    return Deal{norm("N"), norm("E"), norm("S"), norm("W")};
}

inline bool operator==(const Deal& a, const Deal& b) { return a.N == b.N && a.E == b.E && a.S == b.S && a.W == b.W; }
inline std::ostream& operator<<(std::ostream& os, const Deal& d) {
    return os << "N " << d.N << " E " << d.E << " S " << d.S << " W " << d.W;
}

// Runs f and returns the description of the dz::com::Error it raises (and
// checks the number and, when given, the source); fails when it raises none.
inline std::string errorOf(const std::function<void()>& f, const char* source = nullptr) {
    try {
        f();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), dz::com::vbObjectError);
        if (source) {
            EXPECT_EQ(e.source(), source);
        }
        return e.description();
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

inline std::string fixture(const std::string& name) {
    const char* dir = std::getenv("DOZADI_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A summary of every board of a set, in set order: "box/session/board:N|S|third".
inline std::vector<std::string> summary(const cHandSet& set) {
    std::vector<std::string> out;
    for (const cHand* b : set.Boards())
        out.push_back(std::to_string(b->BoxNo) + "/" + std::to_string(b->SessionNo) + "/" + std::to_string(b->BoardNo) +
                      ":" + b->EnteredHolding(0) + "|" + b->EnteredHolding(1) + "|" + b->EnteredHolding(2));
    return out;
}

} // namespace cardlowe::testing
