// The main window in a fresh prefix with a scripted responder, and helpers
// to type into its suit boxes and to read them back.
#pragma once

#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/frmMain.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cardlowe::testing {

using dz::forms::testing::ScriptedResponder;

// Deals as the window's boxes take them: North, South, West (the third seat
// of the default order) by suit, ";" between suits; East is computed.
struct TypedDeal {
    const char* north;
    const char* south;
    const char* west;
};
inline constexpr TypedDeal kBoard1{"Q953;85;J532;1042", "AKJ4;K109;K76;J98", "10876;AJ3;Q1094;Q5"};
inline constexpr TypedDeal kBoard2{"10865;Q653;AJ64;2", "AK3;102;KQ875;A65", "QJ94;AJ84;32;J103"};

inline constexpr TypedDeal kBoard3{"J843;A85;AQJ84;2", "752;KJ72;K5;AQJ4", "A106;Q4;10632;K873"};

// A set of n complete boards, each a deal of the test deals in turn.
inline void fillBoards(cHandSet& set, int n) {
    static const TypedDeal deals[] = {kBoard1, kBoard2, kBoard3};
    for (int i = 1; i <= n; ++i) {
        cHand& b = set.SelectBoard(i, 0, 1);
        const TypedDeal& d = deals[(i - 1) % 3];
        bool changed = false;
        for (const auto& [seat, holding] : {std::pair{"N", d.north}, std::pair{"S", d.south}, std::pair{"L", d.west}}) {
            std::vector<std::string> s(4);
            std::string h = holding;
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = h.find(';');
                s[static_cast<std::size_t>(k)] = h.substr(0, at);
                h = at == std::string::npos ? "" : h.substr(at + 1);
            }
            b.SetHand(seat, s[0], s[1], s[2], s[3], changed);
        }
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    ScriptedResponder script;
    std::unique_ptr<frmMain> form;

    void SetUp() override {
        dz::forms::setCtrlKeyDownForTesting(0);
        beforeLoad();
        form = std::make_unique<frmMain>();
        form->setCommandLine(commandLine());
        form->Load();
    }
    void TearDown() override {
        form.reset();
        dz::forms::setCtrlKeyDownForTesting(-1);
        SingleHandMode = false;
    }
    virtual std::string commandLine() const { return ""; }
    // Settings and files a test wants in place before the window loads.
    virtual void beforeLoad() {}
    // The holdings of every board with cards, "key N|S|third" a line.
    std::string boardsText() const {
        std::string out;
        for (const cHand* b : form->hands().ActiveBoards())
            out += b->Key() + " " + b->EnteredHolding(0) + "|" + b->EnteredHolding(1) + "|" + b->EnteredHolding(2) + "\n";
        return out;
    }

    dz::forms::TextBox* box(int i) const { return form->control<dz::forms::TextBox>("SuitHolding", i); }
    std::string label(const char* name) const { return form->control<dz::forms::Label>(name)->Caption(); }
    dz::forms::MenuItem* menu(const char* name, int index = -1) const {
        return dz::forms::menuItem(*form, name, index);
    }
    // Types a whole box as the user does: the text, then leaving the box.
    void typeBox(int i, const std::string& text) {
        form->SuitHolding_GotFocus(i);
        box(i)->setText(text);
        form->SuitHolding_LostFocus(i);
    }
    void typeDeal(const TypedDeal& deal) {
        const char* seats[] = {deal.north, deal.south, deal.west};
        for (int seat = 0; seat < 3; ++seat) {
            std::string s = seats[seat];
            for (int suit = 0; suit < 4; ++suit) {
                const std::size_t at = s.find(';');
                typeBox(seat * 4 + suit, s.substr(0, at));
                s = at == std::string::npos ? "" : s.substr(at + 1);
            }
        }
    }
    std::string fourthHand() const {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            if (i) out += ";";
            out += form->control<dz::forms::Label>("FourthHand", i)->Caption();
        }
        return out;
    }
};

} // namespace cardlowe::testing
