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

class MainWindowTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    ScriptedResponder script;
    std::unique_ptr<frmMain> form;

    void SetUp() override {
        dz::forms::setCtrlKeyDownForTesting(0);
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
