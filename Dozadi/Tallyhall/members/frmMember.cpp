/*
 * Adds a member or edits a stored one. Initialise prepares the lists, then either clears the
 * controls for a new member (membershipId_ is -1) or has LoadMember fill them from the row.
 * LoadMember also keeps a snapshot, shown_, which SaveMember passes on with the current entry so
 * that untouched fields keep their columns. The arrow buttons save, then load the neighbour found
 * by NextInSequence. busy_ is shared by these steps: it is set while code fills certain controls,
 * so that their handlers do not take the change for the user's.
 */
#include "Tallyhall/members/frmMember.h"

#include "Tallyhall/ebu/EBUSuggestions.h"
#include "Tallyhall/ebu/frmEBUMatches.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/MemberRecord.h"
#include "Tallyhall/members/frmCalendar.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/forms/FormControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;
using BridgeShares::NumericBoxValue;

namespace {

constexpr const char* kCrLf = "\r\n";
using Captions = std::initializer_list<std::pair<const char*, const char*>>;
constexpr double kNoSeed = kNoSeedDate;

// The captions of the date labels are where the dialog keeps its dates: dateText writes them and
// labelDate reads them back, so the two must agree on the format.
std::string dateText(double day) { return DateLabelText(day); }
std::optional<double> labelDate(const Label* label) { return DateOfLabelText(label->Caption()); }

// A stored date, or none when the column is empty or does not read as a date.
std::optional<double> StoredDate(dz::ado::Recordset& rs, const char* column) {
    // One bad column thus leaves its own label blank and does not stop the rest of the member from
    // loading.
    try {
        const auto value = rs.value(column);
        if (value.isNull()) return std::nullopt;
        return value.toDate().value;
    } catch (...) {
        return std::nullopt;
    }
}

// Flag sets for NumericBoxValue. kDigits sets none of the flags; kPercentage combines decimals, a
// typed percent sign and an appended one.
constexpr std::int16_t kDigits = 0;
constexpr std::int16_t kDecimal = BridgeShares::nfAllowDecimal;
constexpr std::int16_t kPercentage = BridgeShares::nfAllowDecimal | BridgeShares::nfAllowPercent |
                                     BridgeShares::nfAppendPercent;

} // namespace

frmMember::frmMember(QWidget* parent) : Form("frmMember", parent) {
    setCaption("Member details");
    fixedDialog(*this);
    buildControls();
}

// Defined here, where frmCalendar and frmEBUMatches are complete types, as deleting them through
// the unique_ptr members requires.
frmMember::~frmMember() = default;

// Builds a grid of four columns. The row++ sits on the last widget added to a row, so a widget
// added to that row later has to come before it. The handlers are connected at the end, when the
// controls they look up by name exist.
void frmMember::buildControls() {
    auto* grid = new QGridLayout(client());
    int row = 0;
    auto label = [&](const char* name, const char* caption) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        return l;
    };
    auto text = [&](const char* name) {
        auto* t = addControl<TextBox>(name);
        t->setMinimumWidth(twipsToPixels(1500));
        return t;
    };
    auto button = [&](const char* name, const char* caption) {
        auto* b = addControl<CommandButton>(name);
        b->setCaption(caption);
        return b;
    };
    auto dateLabel = [&](const char* name) {
        auto* l = addControl<Label>(name);
        l->setBorderStyle(1);
        l->setMinimumWidth(twipsToPixels(1500));
        return l;
    };

    auto* prompt = label("MemNoPrompt", "Membership No:");
    auto* number = text("MemberNumber");
    grid->addWidget(prompt, row, 0, 1, 3);
    grid->addWidget(number, row++, 3);

    // The fields are made in the order they read, left to right and down:
    // that is their tab order (the name before the nickname).
    auto* title = addControl<ComboBox>("Title", nullptr, vbComboDropdown);
    grid->addWidget(label("lTitle", "Title:"), row, 0);
    grid->addWidget(title, row++, 1);
    grid->addWidget(label("lFirst", "First name"), row, 0);
    grid->addWidget(label("lInitials", "Initials"), row, 1);
    grid->addWidget(label("lSurname", "Surname"), row++, 2);
    grid->addWidget(text("FirstName"), row, 0);
    grid->addWidget(text("Initials"), row, 1);
    grid->addWidget(text("Surname"), row++, 2, 1, 2);
    grid->addWidget(label("lKnownAs", "Nickname:"), row, 0);
    grid->addWidget(text("KnownAs"), row, 1);

    auto* ebuRow = new QHBoxLayout;
    ebuRow->addWidget(text("EBUNo"));
    ebuRow->addWidget(button("LookUpEBUNo", "?"));
    grid->addWidget(label("lEBU", "EBU No."), row, 2);
    grid->addLayout(ebuRow, row++, 3);
    grid->addWidget(label("lBBO", "BBO Handle"), row, 0);
    grid->addWidget(text("BBOName"), row, 1);
    grid->addWidget(label("lEmail", "Email:"), row, 2);
    grid->addWidget(text("email"), row++, 3);

    grid->addWidget(label("lHouse", "House name/no:"), row, 0);
    grid->addWidget(text("HouseID"), row, 1);
    grid->addWidget(label("lPostcode", "Postcode:"), row, 2);
    grid->addWidget(text("PostCode"), row++, 3);
    auto* address = addControl<TextArea>("Address");
    address->setFixedHeight(twipsToPixels(900));
    grid->addWidget(label("lAddress", "Address:"), row, 0);
    grid->addWidget(address, row, 1, 2, 2);
    auto* addressButtons = new QVBoxLayout;
    addressButtons->addWidget(button("CommasToLf", "Commas -> Newlines"));
    addressButtons->addWidget(button("AutoSplit", "Auto-split"));
    grid->addLayout(addressButtons, row, 3, 2, 1);
    // The address box and the buttons beside it span two grid rows.
    row += 2;

    auto* phones = addControl<Frame>("PhoneFrame");
    phones->setCaption("Telephone numbers");
    auto* phoneGrid = new QGridLayout(phones);
    int p = 0;
    for (auto [name, caption] : Captions{{"HomePhone", "Home:"}, {"WorkPhone", "Work:"}, {"MobilePhone", "Mobile:"}}) {
        auto* l = addControl<Label>(std::string("l") + name, phones);
        l->setCaption(caption);
        phoneGrid->addWidget(l, 0, p++);
        phoneGrid->addWidget(addControl<TextBox>(name, phones), 0, p++);
    }
    grid->addWidget(phones, row++, 0, 1, 4);

    grid->addWidget(label("lDOB", "Date of Birth:"), row, 0);
    grid->addWidget(dateLabel("DateOfBirth"), row, 1);
    auto* dobButtons = new QHBoxLayout;
    dobButtons->addWidget(button("DOBCalendar", "Calendar"));
    dobButtons->addWidget(button("SetDOBUnknown", "Unknown"));
    grid->addLayout(dobButtons, row, 2);
    auto* sexRow = new QHBoxLayout;
    // The three sex options get a parent widget of their own, as the sequence options have their
    // frame, so that each set is a separate group of choices.
    auto* sexBox = new QWidget(client());
    sexBox->setLayout(sexRow);
    for (auto [name, caption] : Captions{{"oMale", "Male"}, {"oFemale", "Female"}, {"oUnknownSex", "Unpecified"}}) {
        auto* o = addControl<OptionButton>(name, sexBox);
        o->setCaption(caption);
        sexRow->addWidget(o);
    }
    grid->addWidget(sexBox, row++, 3);

    grid->addWidget(label("lNotes", "Notes:"), row, 0);
    grid->addWidget(text("Notes"), row++, 1, 1, 3);

    grid->addWidget(label("lJoin", "Date Joined:"), row, 0);
    grid->addWidget(dateLabel("JoinDate"), row, 1);
    grid->addWidget(button("JoinCalendar", "Calendar"), row, 2);
    auto* type = addControl<ComboBox>("MemberType", nullptr, vbComboDropdownList);
    type->setSorted(true);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(label("lType", "Membership Type:"));
    typeRow->addWidget(type);
    grid->addLayout(typeRow, row++, 3);

    auto* subs = addControl<Frame>("SubsFrame");
    subs->setCaption("Subscriptions");
    auto* subsGrid = new QGridLayout(subs);
    auto subsLabel = [&](const char* name, const char* caption) {
        auto* l = addControl<Label>(name, subs);
        l->setCaption(caption);
        return l;
    };
    auto subsDate = [&](const char* name) {
        auto* l = addControl<Label>(name, subs);
        l->setBorderStyle(1);
        l->setMinimumWidth(twipsToPixels(1400));
        return l;
    };
    auto subsButton = [&](const char* name, const char* caption) {
        auto* b = addControl<CommandButton>(name, subs);
        b->setCaption(caption);
        return b;
    };
    subsGrid->addWidget(subsLabel("lPaid", "Last Paid"), 0, 0);
    subsGrid->addWidget(subsDate("PaidDate"), 0, 1);
    subsGrid->addWidget(subsButton("PaidCalendar", "Calendar"), 0, 2);
    subsGrid->addWidget(subsLabel("lDue", "Due"), 0, 3);
    subsGrid->addWidget(subsDate("DueDate"), 0, 4);
    subsGrid->addWidget(subsButton("DueCalendar", "Calendar"), 0, 5);
    subsGrid->addWidget(subsLabel("lAmount", "Amount owed:"), 1, 0);
    subsGrid->addWidget(addControl<TextBox>("Amount", subs), 1, 1);
    subsGrid->addWidget(subsButton("Paid", "Paid"), 1, 2);
    grid->addWidget(subs, row++, 0, 1, 4);

    auto* handicaps = addControl<Frame>("HandicapFrame");
    handicaps->setCaption("Default Handicaps");
    auto* hGrid = new QGridLayout(handicaps);
    auto* lCurrent = addControl<Label>("lCurrent", handicaps);
    lCurrent->setCaption("Current:");
    auto* lJoining = addControl<Label>("lJoining", handicaps);
    lJoining->setCaption("Parwell initial value:");
    hGrid->addWidget(lCurrent, 0, 0);
    hGrid->addWidget(addControl<TextBox>("CurrentHandicap", handicaps), 0, 1);
    hGrid->addWidget(lJoining, 0, 2);
    hGrid->addWidget(addControl<TextBox>("JoiningHandicap", handicaps), 0, 3);
    auto* lSeed = addControl<Label>("lSeedDate", handicaps);
    lSeed->setCaption("Date for Parwell Initial Value");
    auto* seedDate = addControl<Label>("SeedDate", handicaps);
    seedDate->setBorderStyle(1);
    seedDate->setMinimumWidth(twipsToPixels(1400));
    auto* seedCalendar = addControl<CommandButton>("SeedDateCalendar", handicaps);
    seedCalendar->setCaption("Calendar");
    hGrid->addWidget(lSeed, 1, 0, 1, 2);
    hGrid->addWidget(seedDate, 1, 2);
    hGrid->addWidget(seedCalendar, 1, 3);
    grid->addWidget(handicaps, row++, 0, 1, 4);

    auto* strataRow = new QHBoxLayout;
    strataRow->addWidget(label("lStratumCaption", "Stratum"));
    strataRow->addWidget(addControl<ComboBox>("cbStrata", nullptr, vbComboDropdownList));
    auto* privacy = addControl<CheckBox>("cbPrivacy");
    privacy->setCaption("Keep details private");
    strataRow->addWidget(privacy);
    auto* retired = addControl<CheckBox>("IsRetired");
    retired->setCaption("Retired");
    strataRow->addWidget(retired);
    grid->addLayout(strataRow, row++, 0, 1, 4);

    auto* sequence = addControl<Frame>("SequenceFrame");
    sequence->setCaption("Sequence for arrow buttons below:");
    auto* seqRow = new QHBoxLayout(sequence);
    for (auto [name, caption] :
         Captions{{"SeqMemberNo", "By membership number"}, {"SeqLast", "By surname"}, {"SeqFirst", "By first name"}}) {
        auto* o = addControl<OptionButton>(name, sequence);
        o->setCaption(caption);
        seqRow->addWidget(o);
        connect(o, &OptionButton::Click, this, [this] {
            // Initialise presets the sequence under busy_ while membershipId_ may still be that of
            // the previous use; LoadMember works out the neighbours afterwards.
            if (!busy_) NextInSequence();
        });
    }
    grid->addWidget(sequence, row++, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button("PreviousID", "<"));
    buttons->addWidget(button("Reset", "Reset"));
    buttons->addWidget(button("NextID", ">"));
    buttons->addStretch(1);
    auto* ok = button("AddOrUpdate", "Add");
    ok->setDefault(true);
    auto* cancel = button("Cancel", "Cancel");
    cancel->setCancel(true);
    for (auto* b : {ok, cancel}) {
        b->setFixedWidth(twipsToPixels(1215));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, row++, 0, 1, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    for (const char* t : {"Mr", "Mrs", "Miss", "Ms", "Dr", "Sir"}) title->AddItem(t);
    // Runs parallel to the titles above: 1 is male, 2 is female and 0 leaves the sex alone, as for
    // "Dr". A new title needs an entry here and a higher bound in the loop below.
    const int genders[] = {1, 2, 2, 2, 0, 1};
    for (int i = 0; i < 6; ++i) title->setItemData(i, genders[i]);
    title->setListIndex(-1);

    auto box = [this](const char* name) { return control<TextBox>(name); };
    // The text in the name boxes decides the member's place in the name sequences, so an edit
    // looks up the neighbours again. It can also blank or fill the name, which UpdateButtons turns
    // into the state of the Add or Update button.
    connect(box("FirstName"), &TextBox::Change, this, [this, box] {
        BridgeShares::TidyNameBox(box("FirstName"));
        NextInSequence();
        UpdateButtons();
    });
    connect(box("Surname"), &TextBox::Change, this, [this, box] {
        BridgeShares::TidyNameBox(box("Surname"));
        NextInSequence();
        UpdateButtons();
    });
    connect(box("Initials"), &TextBox::Change, this, [this, box] {
        auto* initials = box("Initials");
        const std::string upper = dz::rt::UCase(initials->Text());
        // Written back only when it differs. Typing "jr" sets "JR"; the change this raises finds
        // the text already in capitals and sets nothing more.
        if (upper != initials->Text()) initials->setText(upper);
        NextInSequence();
        UpdateButtons();
    });
    connect(box("MemberNumber"), &TextBox::Change, this, [this, box] {
        NumericBoxValue(box("MemberNumber"), busy_, kDigits);
    });
    connect(box("Amount"), &TextBox::Change, this, [this, box] { NumericBoxValue(box("Amount"), busy_, kDecimal); });
    connect(box("CurrentHandicap"), &TextBox::Change, this,
            [this, box] { NumericBoxValue(box("CurrentHandicap"), busy_, kPercentage, 99); });
    connect(box("JoiningHandicap"), &TextBox::Change, this, [this, box] {
        // Read before NumericBoxValue is given busy_, so the test below sees whether this change
        // came from code that had already set the flag.
        const bool nested = busy_;
        const double value = NumericBoxValue(box("JoiningHandicap"), busy_, kPercentage, 99);
        auto* seed = control<Label>("SeedDate");
        // An initial value needs a date to go with it, so the first value typed while the seed
        // date is blank takes over the join date. A date already there is kept.
        if (!nested && value > 0.0001 && dz::rt::Trim(seed->Caption()).empty())
            seed->setCaption(control<Label>("JoinDate")->Caption());
    });
    connect(title, &ComboBox::Click, this, [this] {
        // SelectTitle sets busy_, so loading a member does not replace the stored sex by the one
        // the title suggests.
        if (busy_) return;
        const std::int32_t g = TitleGender();
        if (g == 1) control<OptionButton>("oMale")->setValue(true);
        else if (g == 2) control<OptionButton>("oFemale")->setValue(true);
    });
    connect(type, &ComboBox::Click, this, [this] { memberTypeChosen(); });

    const std::pair<const char*, void (frmMember::*)()> clicks[] = {
        {"AddOrUpdate", &frmMember::AddOrUpdate_Click}, {"Cancel", &frmMember::Cancel_Click},
        {"NextID", &frmMember::NextID_Click},           {"PreviousID", &frmMember::PreviousID_Click},
        {"Reset", &frmMember::Reset_Click},             {"LookUpEBUNo", &frmMember::LookUpEBUNo_Click},
        {"Paid", &frmMember::Paid_Click},               {"CommasToLf", &frmMember::CommasToLf_Click},
        {"AutoSplit", &frmMember::AutoSplit_Click},     {"SetDOBUnknown", &frmMember::SetDOBUnknown_Click},
    };
    for (const auto& [name, handler] : clicks) {
        // A structured binding cannot be captured by a lambda before C++20, hence the named copy.
        auto h = handler;
        connect(control<CommandButton>(name), &CommandButton::Click, this, [this, h] { (this->*h)(); });
    }
    // The last argument counts only when the label holds no date. A birth date then starts from a
    // day of its own, whereas the other calendars pass kNoDate and open on today.
    connect(control<CommandButton>("DOBCalendar"), &CommandButton::Click, this,
            [this] { showCalendar("DateOfBirth", "Date of Birth", 25569); });
    connect(control<CommandButton>("JoinCalendar"), &CommandButton::Click, this,
            [this] { showCalendar("JoinDate", "Date Member Joined", kNoDate); });
    connect(control<CommandButton>("PaidCalendar"), &CommandButton::Click, this,
            [this] { showCalendar("PaidDate", "Date Subscriptions Last Paid", kNoDate); });
    connect(control<CommandButton>("DueCalendar"), &CommandButton::Click, this,
            [this] { showCalendar("DueDate", "Date Subscriptions Next Due", kNoDate); });
    // The counterpart of the JoiningHandicap handler: a seed date without an initial value takes
    // over the current handicap. The calendar is modal, so the label already holds the user's
    // choice when it is read here. Setting the box raises its change handler, which finds the date
    // filled and leaves it alone.
    connect(seedCalendar, &CommandButton::Click, this, [this] {
        showCalendar("SeedDate", "Date for Parwell default", kNoDate);
        auto* joining = control<TextBox>("JoiningHandicap");
        if (dz::rt::Val(joining->Text()) < 0.0001 && !dz::rt::Trim(control<Label>("SeedDate")->Caption()).empty())
            joining->setText(control<TextBox>("CurrentHandicap")->Text());
    });
}

frmCalendar& frmMember::calendar() {
    // Made on first use and kept afterwards, so it still holds the label and date of its last use
    // until Initialise is called again.
    if (!calendar_) calendar_ = std::make_unique<frmCalendar>();
    return *calendar_;
}

frmEBUMatches& frmMember::ebuMatches() {
    if (!ebuMatches_) ebuMatches_ = std::make_unique<frmEBUMatches>();
    return *ebuMatches_;
}

// Prepares the dialog for one use; -1 asks for a new member. Answers false when the member was not
// found, in which case LoadMember has already shown the message and hidden the dialog.
bool frmMember::Initialise(std::int32_t MembershipID) {
    Load();
    const std::string gov = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU");
    int version = 0;
    dz::com::Object calculator;
    if (g_cMPCalculators) {
        // The stored governing body is made the default before DefaultCalculator is read on the
        // next line.
        g_cMPCalculators->SetDefaultGovAcronym(gov);
        calculator = g_cMPCalculators->DefaultCalculator;
        try {
            if (!calculator.isNothing()) version = calculator.get("InterfaceVersion").toInt16();
        } catch (const dz::com::Error&) {
            // A calculator that cannot tell its version counts as version 0, which hides the
            // strata.
            version = 0;
        }
    }
    strataShown_ = version >= 5;
    auto* strata = control<ComboBox>("cbStrata");
    if (strataShown_) {
        strata->Clear();
        strata->AddItem("Unknown");
        // The item data is the stratum number itself. With a MaxStratum of 3 the list has four
        // entries carrying 0 to 3, where 0 is "Unknown".
        strata->setItemData(strata->NewIndex(), 0);
        const int max = calculator.get("MaxStratum").toInt16();
        for (int n = 1; n <= max; ++n) {
            strata->AddItem(calculator.get("StratumDescription", {dz::com::Variant(static_cast<std::int16_t>(n))}).toString());
            strata->setItemData(strata->NewIndex(), n);
        }
    }
    strata->setVisible(strataShown_);
    control<Label>("lStratumCaption")->setVisible(strataShown_);

    auto* type = control<ComboBox>("MemberType");
    type->Clear();
    // Clearing the list also removed the entry this names, so it must be forgotten too.
    unlistedType_.clear();
    if (g_cPolicies)
        for (std::int16_t i = 1; i <= g_cPolicies->count(); ++i) type->AddItem(g_cPolicies->MemberType(i));
    Cancelled = true;

    const bool isNew = MembershipID == -1;
    for (const char* name : {"IsRetired", "PreviousID", "Reset", "NextID", "SequenceFrame"})
        control<QWidget>(name)->setVisible(!isNew);
    if (isNew) {
        // Set before the boxes are cleared: emptying the name boxes runs NextInSequence, which at
        // -1 does no database lookup.
        membershipId_ = -1;
        control<CommandButton>("AddOrUpdate")->setCaption("Add");
        control<Label>("MemNoPrompt")->setCaption("Membership No (leave blank for automatic allocation):");
        // Keeps the numeric boxes' handlers from treating the clearing as typing.
        busy_ = true;
        for (TextBox* t : client()->findChildren<TextBox*>()) t->setText("");
        control<TextArea>("Address")->setText("");
        busy_ = false;
        control<Label>("DateOfBirth")->setCaption("");
        auto* title = control<ComboBox>("Title");
        title->setListIndex(-1);
        title->setText("");
        control<Label>("SeedDate")->setCaption("");
        control<OptionButton>("oUnknownSex")->setValue(true);
        control<CheckBox>("cbPrivacy")->setValue(vbUnchecked);
        // There is no address to split yet.
        control<CommandButton>("AutoSplit")->setVisible(false);
        const double today = dz::rt::Today();
        control<Label>("JoinDate")->setCaption(dateText(today));
        control<Label>("PaidDate")->setCaption(dateText(today));
        SelectStratum(0);
        control<TextBox>("CurrentHandicap")->setText("50");
        SelectMemberType("Standard");
        // Without a policy there is no due date (not the last member's).
        control<Label>("DueDate")->setCaption("");
        if (g_cPolicies && g_cPolicies->count() > 0) {
            control<TextBox>("Amount")->setText(dz::rt::Format(g_cPolicies->Amount(1), "0.00"));
            control<Label>("DueDate")->setCaption(dateText(g_cPolicies->NextDueDate(1, dz::rt::Now())));
        }
        next_ = previous_ = -1;
        // A new member has no stored row for SaveMember to compare with.
        shown_.reset();
    } else {
        busy_ = true;
        // The arrows start in the order given by SortByFirstName; the user can change it in the
        // dialog.
        control<OptionButton>(SortByFirstName ? "SeqFirst" : "SeqLast")->setValue(true);
        busy_ = false;
        control<CommandButton>("AddOrUpdate")->setCaption("Update");
        control<Label>("MemNoPrompt")->setCaption("Membership No:");
        if (!LoadMember(MembershipID)) return false;
    }
    UpdateButtons();
    // The dialog stays loaded between uses and would keep the focus where the
    // last one left it (on Add, say): every use starts in the first field.
    control<TextBox>("MemberNumber")->setFocus();
    return true;
}

bool frmMember::LoadMember(std::int32_t number) {
    // Set before the boxes are filled, because the change handlers of the name boxes look up
    // neighbours for this number.
    membershipId_ = number;
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset("Select * From Members Where MembershipNumber = " + std::to_string(number));
    if (rs->Eof()) {
        // Released before the message box, which waits for the user.
        level.release();
        MsgBox("Member not found", vbExclamation, "Tallyhall");
        Hide();
        return false;
    }
    auto textOf = [&](const char* column) { return cDatabase::GetTextField(rs, column, false, ""); };
    // The column holds the opposite of the check box: 0 ticks "Retired". The default of -1 counts
    // as active.
    control<CheckBox>("IsRetired")->setValue(cDatabase::GetNumericField(rs, "Active", -1) == 0 ? vbChecked : vbUnchecked);
    busy_ = true;
    control<TextBox>("MemberNumber")->setText(std::to_string(number));
    busy_ = false;
    SelectTitle(textOf("Title"));
    // Pairs of column and control, whose names differ in places: LastName fills Surname,
    // MiddleInitials fills Initials and EBUNumber fills EBUNo. EntryOfControls reads the same
    // boxes, so a new field has to be added there as well.
    const std::pair<const char*, const char*> texts[] = {
        {"FirstName", "FirstName"}, {"MiddleInitials", "Initials"}, {"LastName", "Surname"}, {"EBUNumber", "EBUNo"},
        {"KnownAs", "KnownAs"},     {"bboname", "BBOName"},         {"email", "email"},     {"HouseID", "HouseID"},
        {"PostCode", "PostCode"},   {"HomePhone", "HomePhone"},     {"WorkPhone", "WorkPhone"},
        {"MobilePhone", "MobilePhone"}, {"Notes", "Notes"}};
    for (const auto& [column, box] : texts) control<TextBox>(box)->setText(textOf(column));
    control<TextArea>("Address")->setText(textOf("Address"));
    const std::int32_t sex = cDatabase::GetNumericField(rs, "Sex", 0);
    // Values other than 1 and 2 show as unspecified.
    control<OptionButton>(sex == 1 ? "oMale" : sex == 2 ? "oFemale" : "oUnknownSex")->setValue(true);
    const double dob = cDatabase::GetDateField(rs, "DOB", kNoDate);
    // kNoDate shows as "Unknown", and EntryOfControls turns a caption without a date back into
    // kNoDate.
    control<Label>("DateOfBirth")->setCaption(dob == kNoDate ? "Unknown" : dateText(dob));
    control<CheckBox>("cbPrivacy")->setValue(cDatabase::GetBooleanField(rs, "Privacy", false) ? vbChecked : vbUnchecked);
    // Offered only when there is an address and both target boxes would be empty, since
    // AutoSplit_Click overwrites the house and the postcode.
    control<CommandButton>("AutoSplit")
        ->setVisible(!IsBlank(textOf("Address")) && IsBlank(textOf("PostCode")) && IsBlank(textOf("HouseID")));
    // Selecting a type can run memberTypeChosen, which does nothing for a stored member, so the
    // amount and due date come from the row.
    ShowStoredMemberType(textOf("MemberType"));
    // An empty or unreadable date shows as no date, so that saving the member
    // unchanged leaves it as stored rather than writing today over it.
    const std::pair<const char*, const char*> dates[] = {
        {"DateOfJoining", "JoinDate"}, {"SubsPaid", "PaidDate"}, {"SubsDue", "DueDate"}};
    for (const auto& [column, label] : dates) {
        const std::optional<double> day = StoredDate(*rs, column);
        control<Label>(label)->setCaption(day ? dateText(*day) : "");
    }
    busy_ = true;
    control<TextBox>("Amount")->setText(dz::rt::Format(cDatabase::GetNonIntegerField(rs, "AmountOwing", 0), "0.00"));
    busy_ = false;
    SelectStratum(cDatabase::GetNumericField(rs, "Stratum", 0));
    // Shown before the seed is dealt with, because a missing seed value is taken from this box.
    ShowPercentage(*control<TextBox>("CurrentHandicap"), cDatabase::GetNonIntegerField(rs, "Handicap", 50));
    const double seedDate = cDatabase::GetDateField(rs, "ParwellSeedDate", kNoSeed);
    if (seedDate > kNoSeed) {
        // The date goes in before the value. With the label still blank, the JoiningHandicap
        // handler would fill it with the join date.
        control<Label>("SeedDate")->setCaption(dateText(seedDate));
        // A seed date without a seed value shows the current handicap as the initial value.
        if (rs->value("ParwellSeed").isNull())
            control<TextBox>("JoiningHandicap")->setText(control<TextBox>("CurrentHandicap")->Text());
        else
            ShowPercentage(*control<TextBox>("JoiningHandicap"), cDatabase::GetNonIntegerField(rs, "ParwellSeed", 50));
    } else {
        control<Label>("SeedDate")->setCaption("");
        control<TextBox>("JoiningHandicap")->setText("");
    }
    level.release();
    // What a save compares with: a field left as shown keeps its column as
    // stored, whatever the dialog could not show of it (an empty column, an
    // unreadable date, the decimals past the two shown).
    shown_ = EntryOfControls();
    // Filling the name boxes one by one has already run this with a mix of old and new names, so
    // the neighbours are looked up once more with the complete name.
    NextInSequence();
    return true;
}

// Finds the members on either side of the current one, sets next_ and previous_ to their numbers
// or to -1, and enables the arrow buttons to match. The click handlers rely on these two values
// and do no search of their own.
void frmMember::NextInSequence() {
    if (!g_cDatabase || membershipId_ == -1) {
        next_ = previous_ = -1;
    } else {
        // Surname order applies when neither of the other two options is chosen.
        const MemberSequence seq = control<OptionButton>("SeqMemberNo")->Value() ? MemberSequence::ByNumber
                                   : control<OptionButton>("SeqFirst")->Value() ? MemberSequence::ByFirstName
                                                                                 : MemberSequence::BySurname;
        // Taken from the boxes rather than the row, so an edited name moves the member's place in
        // the sequence before it is saved.
        const std::string first = control<TextBox>("FirstName")->Text();
        const std::string initials = control<TextBox>("Initials")->Text();
        const std::string surname = control<TextBox>("Surname")->Text();
        try {
            next_ = NeighbourMember(*g_cDatabase, seq, true, membershipId_, first, initials, surname, IncludeRetired);
            previous_ =
                NeighbourMember(*g_cDatabase, seq, false, membershipId_, first, initials, surname, IncludeRetired);
        } catch (const dz::com::Error&) {
            // If either lookup fails both arrows are disabled, even if the first one had found a
            // member; the rest of the dialog stays usable.
            next_ = previous_ = -1;
        }
    }
    control<CommandButton>("NextID")->setEnabled(next_ != -1);
    control<CommandButton>("PreviousID")->setEnabled(previous_ != -1);
}

void frmMember::UpdateButtons() {
    // One of the three names is enough, so a member known by surname alone can be saved. Spaces do
    // not count.
    const bool any = !dz::rt::Trim(control<TextBox>("FirstName")->Text()).empty() ||
                     !dz::rt::Trim(control<TextBox>("Initials")->Text()).empty() ||
                     !dz::rt::Trim(control<TextBox>("Surname")->Text()).empty();
    control<CommandButton>("AddOrUpdate")->setEnabled(any);
}

// Selects the type stored for a member, adding it to the list if no entry matches. With the
// policies "Standard" and "Student", a stored "Junior " is trimmed, added as "Junior", remembered
// in unlistedType_ and selected; the next member loaded removes it again.
void frmMember::ShowStoredMemberType(const std::string& type) {
    auto* list = control<ComboBox>("MemberType");
    if (!unlistedType_.empty()) {
        // Goes backwards because RemoveItem moves the later entries down by one.
        for (int i = list->ListCount() - 1; i >= 0; --i)
            if (list->List(i) == unlistedType_) list->RemoveItem(i);
        unlistedType_.clear();
    }
    // A type no policy has is offered as it stands, so that saving the member
    // keeps it instead of turning it into "Standard".
    const std::string stored = dz::rt::Trim(type);
    // An empty type counts as listed, so no blank line is added and SelectMemberType falls back to
    // its default.
    bool listed = stored.empty();
    for (int i = 0; !listed && i < list->ListCount(); ++i) listed = dz::rt::textEqual(list->List(i), stored);
    if (!listed) {
        list->AddItem(stored);
        unlistedType_ = stored;
    }
    SelectMemberType(stored);
}

// Selects the entry that matches type, failing that "Standard", and failing that the first entry.
// An empty list is left without a selection, which CurrentMemberType reports as "Standard".
void frmMember::SelectMemberType(const std::string& type) {
    auto* list = control<ComboBox>("MemberType");
    int standard = -1;
    for (int i = 0; i < list->ListCount(); ++i) {
        if (dz::rt::textEqual(list->List(i), type)) {
            list->setListIndex(i);
            return;
        }
        if (list->List(i) == "Standard") standard = i;
    }
    if (list->ListCount() > 0) list->setListIndex(standard >= 0 ? standard : 0);
}

std::string frmMember::CurrentMemberType() const {
    auto* list = control<ComboBox>("MemberType");
    return list->ListIndex() < 0 ? "Standard" : list->List(list->ListIndex());
}

void frmMember::SelectStratum(std::int32_t n) {
    if (!strataShown_) return;
    auto* strata = control<ComboBox>("cbStrata");
    // A stratum the calculator does not list falls back to the first entry, "Unknown".
    if (!SelectItemByData(*strata, n) && strata->ListCount() > 0) strata->setListIndex(0);
}

// Picks the title from the list or, for one that is not there, such as "Prof", leaves the list
// unselected and shows the text as typed. busy_ is held throughout so that the sex option stays as
// it is.
void frmMember::SelectTitle(const std::string& title) {
    auto* box = control<ComboBox>("Title");
    busy_ = true;
    int found = -1;
    for (int i = 0; i < box->ListCount() && found < 0; ++i)
        if (dz::rt::textEqual(box->List(i), title)) found = i;
    box->setListIndex(found);
    if (found < 0) box->setText(title);
    busy_ = false;
}

// Gives the sex the chosen title implies, or 0 when it implies none.
std::int32_t frmMember::TitleGender() const {
    auto* box = control<ComboBox>("Title");
    const int i = box->ListIndex();
    // The combo box can be edited, so its text may have moved on from the selected entry. "Mr"
    // changed to "Mr Justice" no longer equals the list entry and gives 0.
    if (i < 0 || box->List(i) != box->Text()) return 0;
    const std::int32_t g = box->ItemData(i);
    return g == 1 || g == 2 ? g : 0;
}

void frmMember::memberTypeChosen() {
    // The policy's amount and due date are suggestions for a new member. For a stored one they
    // would overwrite what is actually owed.
    if (membershipId_ != -1 || !g_cPolicies) return;
    const std::int16_t policy = g_cPolicies->Find(CurrentMemberType());
    // Policies count from 1, so a lower answer means that no policy has this type; the amount and
    // the date then stay as they are.
    if (policy < 1) return;
    control<TextBox>("Amount")->setText(dz::rt::Format(g_cPolicies->Amount(policy), "0.00"));
    control<Label>("DueDate")->setCaption(dateText(g_cPolicies->NextDueDate(policy, dz::rt::Now())));
}

// Records a payment made today and moves the due date on. The payment date is set even when no
// policy matches; the due date and the amount need one.
void frmMember::Paid_Click() {
    const double today = dz::rt::Today();
    control<Label>("PaidDate")->setCaption(dateText(today));
    if (!g_cPolicies) return;
    const std::int16_t policy = g_cPolicies->Find(CurrentMemberType());
    if (policy < 1) return;
    // The policy works from the join date, or from today if the label shows none, so its answer
    // may already have passed.
    double due = g_cPolicies->NextDueDate(policy, labelDate(control<Label>("JoinDate")).value_or(today));
    // One year is added to a date that is not after today. If today is 10 June 2024 and the policy
    // answers 1 April 2024, the label shows 1 April 2025.
    if (due <= today) due = dz::rt::DateAdd("yyyy", 1, due);
    control<Label>("DueDate")->setCaption(dateText(due));
    control<TextBox>("Amount")->setText(dz::rt::Format(g_cPolicies->Amount(policy), "0.00"));
}

// Puts the parts between commas on lines of their own, trimmed and without the empty ones: "12
// High St, , Leeds" becomes "12 High St" and "Leeds".
void frmMember::CommasToLf_Click() {
    auto* address = control<TextArea>("Address");
    std::string joined;
    std::string text = address->Text();
    std::size_t start = 0;
    // start may equal the length after a trailing comma. The piece is then empty, no further comma
    // is found and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = dz::rt::Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) joined += (joined.empty() ? "" : kCrLf) + piece;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    address->setText(joined);
}

void frmMember::AutoSplit_Click() {
    std::string address = control<TextArea>("Address")->Text();
    std::string house, postcode;
    // The helper may shorten its copy of the address as it fills house and postcode. When it finds
    // no split, the boxes are left untouched.
    if (!SplitHouseAndPostcode(address, house, postcode)) return;
    control<TextBox>("HouseID")->setText(house);
    control<TextBox>("PostCode")->setText(postcode);
    control<TextArea>("Address")->setText(address);
    // The target boxes are now filled, and a second split would overwrite them.
    control<CommandButton>("AutoSplit")->setVisible(false);
}

void frmMember::SetDOBUnknown_Click() { control<Label>("DateOfBirth")->setCaption("Unknown"); }

// Lets the user change the date shown in a label. The calendar is modal, so callers can read the
// caption on return: the new date after OK, the old one after Cancel.
void frmMember::showCalendar(const char* label, const char* caption, double initialDefault) {
    frmCalendar& dialog = calendar();
    dialog.Load();
    dialog.Initialise(control<Label>(label), caption, false, initialDefault);
    dialog.Show(vbModal, this);
}

void frmMember::LookUpEBUNo_Click() {
    const std::string first = control<TextBox>("FirstName")->Text();
    const std::string surname = control<TextBox>("Surname")->Text();
    cEBUSuggestions candidates;
    // False means that there is no downloaded list to search; a list without a match answers true
    // with a count of 0, handled below.
    if (!FindEBUCandidates(*g_cDatabase, first, surname, candidates)) {
        MsgBox(std::string("Unable to locate EBU membership list. This list must be explicitly downloaded ") +
                   "by returning to the main screen, clicking on the Tools menu and choosing " +
                   "Download Latest EBU Membership Numbers.",
               vbExclamation, "Member not found");
        return;
    }
    if (candidates.count() == 0) {
        MsgBox(first + " " + surname + " not found in last downloaded EBU membership list." + kCrLf + kCrLf +
                   "If you think this person should be in the EBU list, try refreshing the " + "membership list.",
               vbExclamation, "Member not found");
    } else if (candidates.count() == 1) {
        // A single match is still put to the user with its place and county code, since two people
        // can share a name.
        if (MsgBox(first + " " + surname + " " + candidates.Location(1) + ", " + candidates.CountyCode(1) + ": " +
                       std::to_string(candidates.EBUNumber(1)),
                   vbQuestion | vbOKCancel, "Select this match?") == vbOK)
            control<TextBox>("EBUNo")->setText(std::to_string(candidates.EBUNumber(1)));
    } else {
        frmEBUMatches& matches = ebuMatches();
        matches.Load();
        matches.Initialise(candidates);
        matches.Show(vbModal, this);
        // An empty choice means that none was picked, and the number already in the box stays.
        if (!matches.ChosenEBUNumber.empty()) control<TextBox>("EBUNo")->setText(matches.ChosenEBUNumber);
    }
}

// Reads the controls into an entry without changing anything. LoadMember uses it for the snapshot
// and SaveMember for the entry to store, so a field the user did not touch comes out the same both
// times. A new control must be read here, or its edits are lost.
MemberEntry frmMember::EntryOfControls() const {
    MemberEntry e;
    e.amount = dz::rt::Val(control<TextBox>("Amount")->Text());
    e.dateOfBirth = labelDate(control<Label>("DateOfBirth")).value_or(kNoDate);
    e.gender = control<OptionButton>("oMale")->Value() ? 1 : control<OptionButton>("oFemale")->Value() ? 2 : 0;
    e.title = control<ComboBox>("Title")->Text();
    e.titleGender = TitleGender();
    const std::string joining = control<TextBox>("JoiningHandicap")->Text();
    // A blank initial value leaves the seed and its date as MemberEntry starts them, whatever the
    // date label shows.
    if (!IsBlank(joining)) {
        e.seed = dz::rt::Val(joining);
        e.seedDate = labelDate(control<Label>("SeedDate")).value_or(0);
    }
    e.handicap = dz::rt::Val(control<TextBox>("CurrentHandicap")->Text());
    e.firstName = control<TextBox>("FirstName")->Text();
    e.initials = control<TextBox>("Initials")->Text();
    e.surname = control<TextBox>("Surname")->Text();
    e.memberType = CurrentMemberType();
    e.joinDate = labelDate(control<Label>("JoinDate"));
    e.paidDate = labelDate(control<Label>("PaidDate"));
    e.dueDate = labelDate(control<Label>("DueDate"));
    e.privacy = control<CheckBox>("cbPrivacy")->Value() == vbChecked;
    // While the strata are hidden this is 0 in both the snapshot and the entry, so a stored
    // stratum does not look edited.
    e.stratum = strataShown_ ? SelectedItemData(*control<ComboBox>("cbStrata"), 0) : 0;
    e.retired = control<CheckBox>("IsRetired")->Value() == vbChecked;
    const std::pair<std::string*, const char*> texts[] = {
        {&e.knownAs, "KnownAs"},     {&e.ebuNumber, "EBUNo"},        {&e.bboName, "BBOName"},
        {&e.email, "email"},         {&e.houseId, "HouseID"},        {&e.postCode, "PostCode"},
        {&e.homePhone, "HomePhone"}, {&e.workPhone, "WorkPhone"},    {&e.mobilePhone, "MobilePhone"},
        {&e.notes, "Notes"}};
    for (const auto& [field, box] : texts) *field = control<TextBox>(box)->Text();
    e.address = control<TextArea>("Address")->Text();
    return e;
}

// Stores the entry and answers whether that worked. It leaves the dialog open, because the arrow
// buttons use it too.
bool frmMember::SaveMember() {
    const std::optional<std::int32_t> typed = TypedMembershipNumber(control<TextBox>("MemberNumber")->Text());
    if (!typed) return false;
    MemberEntry e = EntryOfControls();
    e.typedNumber = *typed;

    // The leading :: picks the free function, as the plain name would find this method. The
    // snapshot is passed for a stored member only; a new one has nothing to compare with.
    const SaveOutcome outcome =
        ::SaveMember(*g_cDatabase, e, membershipId_, membershipId_ != -1 && shown_ ? &*shown_ : nullptr);
    if (outcome.resetNumberBox) {
        // Puts the member's current number back in the box, under busy_ so that the handler does
        // not treat it as typing.
        busy_ = true;
        control<TextBox>("MemberNumber")->setText(std::to_string(membershipId_));
        busy_ = false;
    }
    if (!outcome.saved) return false;
    // Also needed for saves made through the arrow buttons: the data has changed even if the user
    // then leaves with Cancel.
    Cancelled = false;
    if (membershipId_ != -1) {
        // The number itself can be edited, so the dialog follows the row to the number it was
        // stored under.
        membershipId_ = outcome.number;
        shown_ = e; // the row now holds what the dialog shows
    }
    return true;
}

void frmMember::AddOrUpdate_Click() {
    Cancelled = false;
    // When nothing was saved the dialog stays open with the typing in it.
    if (SaveMember()) Hide();
}

void frmMember::Cancel_Click() { Hide(); }

void frmMember::NextID_Click() {
    if (next_ == -1) return;
    // LoadMember refills the controls and looks up new neighbours, so the target is noted and the
    // save made before it runs.
    const std::int32_t target = next_;
    SaveMember();
    LoadMember(target);
}

void frmMember::PreviousID_Click() {
    if (previous_ == -1) return;
    const std::int32_t target = previous_;
    SaveMember();
    LoadMember(target);
}

// Reads the row again and drops what was typed since the last load or save.
void frmMember::Reset_Click() { LoadMember(membershipId_); }

void frmMember::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
