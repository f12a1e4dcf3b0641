/*
 * Builds a dialog of two option groups and carries their state between the stored settings and the
 * controls. The controls are the only place a choice is held: Initialise sets them and OK_Click
 * reads them back, taking the colour from the chosen button's own fore colour. Initialise
 * therefore has to run before each showing, or the last session's choices are still there.
 * Cancel_Click just hides the form, so nothing is passed on or stored until OK_Click runs.
 */
#include "Tallyhall/members/frmOptions.h"

#include "Tallyhall/members/MembersLogic.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;

namespace {
constexpr std::int32_t kWhite = 0xFFFFFF;
}

frmOptions::frmOptions(QWidget* parent) : Form("frmOptions", parent) {
    setCaption("Options");
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());

    auto* frame2 = addControl<Frame>("Frame2");
    frame2->setCaption("In MP list, mark uncredited Master Points with");
    auto* f2 = new QGridLayout(frame2);
    auto* blank = addControl<OptionButton>("oucBlank", frame2);
    blank->setCaption("Blank");
    auto* nc = addControl<OptionButton>("oucDefault", frame2);
    nc->setCaption("NC");
    auto* user = addControl<OptionButton>("oucUser", frame2);
    auto* userText = addControl<TextBox>("tbucUser", frame2);
    f2->addWidget(blank, 0, 0, 1, 2);
    f2->addWidget(nc, 1, 0, 1, 2);
    f2->addWidget(user, 2, 0);
    f2->addWidget(userText, 2, 1);
    f2->setColumnStretch(1, 1);

    auto* frame1 = addControl<Frame>("Frame1");
    frame1->setCaption("Show retired members in:");
    auto* f1 = new QGridLayout(frame1);
    struct Fixed {
        const char* option;
        const char* label;
        const char* caption;
        std::int32_t optionColour;
        std::int32_t sampleColour;
    };
    // optionColour goes on the button and is the value OK_Click hands on; sampleColour only tints
    // the label beside it. Blue sits in the high byte and red in the low one, so 0xFF0000 is the
    // Blue sample and 0x000080 the Red. The loop fills rows 0 to 2 and leaves row at 3 for the
    // User pair.
    const Fixed fixed[] = {{"oBlue", "lBlue", "Blue", kBlue, 0xFF0000},
                           {"oGreen", "lGreen", "Green", kGreen, 0x008000},
                           {"oRed", "lRed", "Red", kRed, 0x000080}};
    int row = 0;
    for (const auto& f : fixed) {
        auto* o = addControl<OptionButton>(f.option, frame1);
        o->setCaption(f.caption);
        setForeColor(o, f.optionColour);
        auto* l = addControl<Label>(f.label, frame1);
        l->setCaption(f.caption);
        l->setBackStyle(1);
        setBackColor(l, kWhite);
        setForeColor(l, f.sampleColour);
        f1->addWidget(o, row, 0);
        f1->addWidget(l, row, 1);
        ++row;
    }
    auto* oUser = addControl<OptionButton>("oUser", frame1);
    oUser->setCaption("User");
    auto* lUser = addControl<Label>("lUser", frame1);
    lUser->setBackStyle(1);
    // The caption is a colour name supplied by the caller, so an "&" in it has to show as written.
    lUser->setUseMnemonic(false);
    setBackColor(lUser, kWhite);
    f1->addWidget(oUser, row, 0);
    f1->addWidget(lUser, row, 1);

    grid->addWidget(frame2, 0, 0);
    grid->addWidget(frame1, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    for (auto* b : {ok, cancel}) {
        b->setFixedWidth(twipsToPixels(1215));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Typing a marker selects its option too; otherwise OK_Click would ignore the text, as it
    // reads the box only when oucUser is on.
    connect(userText, &TextBox::Change, this, [this, user] {
        if (!user->Value()) user->setValue(true);
    });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmOptions::Initialise(std::int32_t Colour, std::string_view ColourName) {
    Load();
    const char* options[] = {"oBlue", "oGreen", "oRed"};
    const int match = MatchRetiredColour(Colour, ColourName);
    auto* oUser = control<OptionButton>("oUser");
    auto* lUser = control<Label>("lUser");
    // A match is an index into options, so that array must keep the order MatchRetiredColour
    // counts in: 1 selects oGreen. A negative result means a colour outside the three, and only
    // then is the User pair shown.
    if (match >= 0) {
        control<OptionButton>(options[match])->setValue(true);
        oUser->setVisible(false);
        lUser->setVisible(false);
    } else {
        setForeColor(oUser, Colour);
        oUser->setVisible(true);
        oUser->setValue(true);
        lUser->setCaption(ColourName);
        setForeColor(lUser, Colour);
        lUser->setVisible(true);
    }
    const std::string marker = StoredUncreditedMarker();
    auto* text = control<TextBox>("tbucUser");
    // The text is set before the option in each branch, because a Change from the text box selects
    // oucUser. The other way round, clearing the box could undo the choice of oucBlank or
    // oucDefault.
    if (marker.empty()) {
        text->setText("");
        control<OptionButton>("oucBlank")->setValue(true);
    } else if (marker == "NC") {
        text->setText("");
        control<OptionButton>("oucDefault")->setValue(true);
    } else {
        text->setText(marker);
        control<OptionButton>("oucUser")->setValue(true);
    }
}

void frmOptions::OK_Click() {
    std::int32_t colour = 0;
    std::string name;
    const std::pair<const char*, const char*> fixed[] = {{"oBlue", "Blue"}, {"oGreen", "Green"}, {"oRed", "Red"}};
    bool found = false;
    for (const auto& [option, caption] : fixed) {
        auto* o = control<OptionButton>(option);
        if (o->Value()) {
            colour = foreColor(o);
            name = caption;
            found = true;
        }
    }
    // With none of the three on, the choice is the User colour, which Initialise left in oUser's
    // fore colour and lUser's caption.
    if (!found) {
        colour = foreColor(control<OptionButton>("oUser"));
        name = control<Label>("lUser")->Caption();
    }
    if (SetRetiredColour) SetRetiredColour(colour, name);
    // Blank is stored as an empty marker, and so is a User text of spaces alone, which therefore
    // comes back as Blank. A typed "NC" likewise comes back as the NC option.
    std::string marker;
    if (control<OptionButton>("oucDefault")->Value()) marker = "NC";
    else if (control<OptionButton>("oucUser")->Value()) marker = dz::rt::Trim(control<TextBox>("tbucUser")->Text());
    StoreUncreditedMarker(marker);
    Hide();
}

void frmOptions::Cancel_Click() { Hide(); }

void frmOptions::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
