/*
 * Leads the user through a wizard of four frames in one window: GoToStep shows a frame and does
 * the work of entering it, and OK_Click completes the current step and moves on. The way is
 * connection, counties, mismatches, or from the connection straight to the download when the full
 * list is wanted. Transfers run inside these handlers and let events through with DoEvents, so
 * busy_ keeps buttons from starting a second action and cancelRequested_ carries the wish to stop
 * to the transfer. Each grid row holds the place, from 1, of its suggestions in rowSuggestions_,
 * so the two are filled and emptied together. The window is hidden rather than unloaded, and
 * Initialise must come before each use.
 */
#include "Tallyhall/ebu/frmEBUCheck.h"

#include "Tallyhall/globals/Globals.h"
#include "data/cDatabase.h"
#include "platform/base/Error.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/App.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>

using namespace dz::forms;

namespace {

// Sets the flag for a scope and puts back the earlier value, also when an exception leaves the
// scope. Because the earlier value is kept, an inner scope does not clear the flag of an outer
// one.
struct Busy {
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Busy() { flag_ = was_; }
    bool& flag_;
    bool was_;
};

constexpr const char* kNotSet =
    "The address of the EBU's web folder is not set.  Set the value \"EBU URL\" under "
    "HKEY_LOCAL_MACHINE\\Software\\Hobbleton\\Dozadi\\Tallyhall and try again.";

} // namespace

// Only builds the controls. The dialer is made in Form_Load, so nothing that uses it may run
// before the window is loaded.
frmEBUCheck::frmEBUCheck(cDatabase& db, QWidget* parent) : Form("frmEBUCheck", parent), db_(db) {
    setHelpContextID(HelpTopics::EBUCheck);
    build();
}

frmEBUCheck::~frmEBUCheck() = default;

void frmEBUCheck::build() {
    fixedDialog(*this);
    setCaption("Check EBU Database");
    auto* main = new QGridLayout(client());

    const char* captions[4] = {"Internet connection details", "Select Counties", "Membership Check",
                               "Downloading Database"};
    Frame* frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = addControl<Frame>("StepFrame(" + std::to_string(i) + ")");
        frames[i]->setCaption(captions[i]);
        // All four frames share the same cell; GoToStep makes exactly one of them visible.
        main->addWidget(frames[i], 0, 0, 1, 3);
    }

    // Step 0: the connection.
    {
        auto* g = new QGridLayout(frames[0]);
        auto* caption = addControl<Label>("MainCaption", frames[0]);
        caption->setCaption("An active Internet connection is required to access the EBU membership list.  "
                            "Please specify your connection details:");
        caption->setWordWrap(true);
        g->addWidget(caption, 0, 0, 1, 2);
        auto row = [&](int r, const char* labelName, const char* text, QWidget* w) {
            auto* l = addControl<Label>(labelName, frames[0]);
            l->setCaption(text);
            g->addWidget(l, r, 0);
            g->addWidget(w, r, 1);
        };
        row(1, "ConnectionPrompt", "Connection to use:",
            addControl<ComboBox>("PhoneConnections", frames[0], vbComboDropdownList));
        row(2, "LocationPrompt", "Dialing from:", addControl<ComboBox>("Locations", frames[0], vbComboDropdownList));
        row(3, "ProxyPrompt", "Proxy Server:", addControl<TextBox>("Proxy", frames[0]));
        row(4, "UserNamePrompt", "User name:", addControl<TextBox>("UserName", frames[0]));
        auto* password = addControl<TextBox>("Password", frames[0]);
        password->setPasswordChar("*");
        row(5, "PasswordPrompt", "Password:", password);
        auto* remember = addControl<CheckBox>("RememberPassword", frames[0]);
        remember->setCaption("Remember My Password");
        g->addWidget(remember, 6, 1);
        g->setRowStretch(7, 1);
        g->setColumnStretch(1, 1);
    }
    // Step 1: the counties.
    {
        auto* g = new QGridLayout(frames[1]);
        auto* rule = addControl<Label>("RuleCaption", frames[1]);
        rule->setCaption("EBU direct crediting rules require scoring systems to search the EBU's own database "
                         "for members whose EBU numbers are not known.");
        rule->setWordWrap(true);
        g->addWidget(rule, 0, 0, 1, 3);
        auto* limit = addControl<Label>("LimitCaption", frames[1]);
        limit->setCaption("To avoid extraneous \"hits\" for common names, you need to limit this search to the "
                          "county in which your club is located and any nearby counties.");
        limit->setWordWrap(true);
        g->addWidget(limit, 1, 0, 1, 3);
        auto* l1 = addControl<Label>("CountiesPrompt", frames[1]);
        l1->setCaption("EBU Counties");
        g->addWidget(l1, 2, 0);
        auto* l2 = addControl<Label>("SelectedPrompt", frames[1]);
        l2->setCaption("Selected Counties");
        g->addWidget(l2, 2, 2);
        auto* counties = addControl<ListBox>("Counties", frames[1]);
        // Both county lists are sorted, so a county's place in the box says nothing about its
        // place in countyList_. That link is kept in the item data instead.
        counties->setSorted(true);
        counties->setMultiSelect(vbMultiSelectExtended);
        g->addWidget(counties, 3, 0);
        auto* buttons = new QVBoxLayout;
        auto* include = addControl<CommandButton>("Include", frames[1]);
        include->setCaption(">");
        include->setFixedWidth(36);
        auto* remove = addControl<CommandButton>("Remove", frames[1]);
        remove->setCaption("<");
        remove->setFixedWidth(36);
        buttons->addStretch();
        buttons->addWidget(include);
        buttons->addWidget(remove);
        buttons->addStretch();
        g->addLayout(buttons, 3, 1);
        auto* selected = addControl<ListBox>("Selected", frames[1]);
        selected->setSorted(true);
        selected->setMultiSelect(vbMultiSelectExtended);
        g->addWidget(selected, 3, 2);
        connect(include, &CommandButton::Click, this, [this] { Include_Click(); });
        connect(remove, &CommandButton::Click, this, [this] { Remove_Click(); });
        connect(counties, &ListBox::DblClick, this, [this] { Include_Click(); });
        connect(counties, &ListBox::Click, this, [this] { Counties_Click(); });
    }
    // Step 2: the mismatches.
    {
        auto* g = new QGridLayout(frames[2]);
        auto* l = addControl<Label>("MisMatchesPrompt", frames[2]);
        l->setCaption("EBU Membership mis-matches");
        g->addWidget(l, 0, 0);
        auto* grid = addControl<FlexGrid>("MisMatches", frames[2]);
        grid->setCols(5);
        // The one row is the heading. A grid with Rows() of 1 is therefore empty, and data rows
        // start at 1.
        grid->setRows(1);
        grid->setFixedRows(1);
        grid->setFixedCols(0);
        grid->setSelectionMode(flexSelectionByRow);
        const char* headings[5] = {"Name", "We Think", "EBU Suggestion", "Location", "Action"};
        // "We Think" is wide enough for "Non member" in the window's font.
        const int widths[5] = {2300, 1300, 3000, 2000, 1000};
        for (int c = 0; c < 5; ++c) {
            grid->setTextMatrix(0, c, headings[c]);
            grid->setColWidth(c, widths[c]);
        }
        g->addWidget(grid, 1, 0);
        connect(grid, &FlexGrid::MouseUp, this,
                [this](int button, int shift, float x, float y) { MisMatches_MouseUp(button, shift, x, y); });
    }
    // Step 3: the download alone.
    {
        auto* g = new QGridLayout(frames[3]);
        auto* caption = addControl<Label>("DownloadCaption", frames[3]);
        caption->setCaption("Downloading EBU database. Please wait");
        caption->setAlignment(2);   // centred
        caption->setWordWrap(true);
        QFont big = caption->font();
        big.setPointSize(24);
        big.setBold(true);
        caption->setFont(big);
        g->addWidget(caption, 0, 0);
    }

    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    main->addWidget(cancel, 1, 1);
    main->addWidget(ok, 1, 2);
    main->setColumnStretch(0, 1);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });

    // The status text, with a progress bar beside it during a transfer.
    auto* bottom = new QWidget(this);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    auto* status = new StatusBar(bottom);
    // The status bar and the progress bar are found again by these object names in setStatus,
    // showProgress and hideProgress, so a name changed here must change there too.
    status->setObjectName("StatusBar");
    status->setStyle(sbrSimple);
    row->addWidget(status, 1);
    auto* progress = new ProgressBar(bottom);
    progress->setObjectName("TransferProgress");
    progress->setFixedWidth(160);
    progress->hide();
    row->addWidget(progress);
    addBottomBar(bottom);

    // The grid's pop-up menus, never shown in the menu bar.
    MenuItem* actions = addMenu(*this, "mnuActions", "Actions");
    connect(actions->add("mnuNonMember", "Non member"), &MenuItem::Click, this, [this] { mnuNonMember_Click(); });
    connect(actions->add("mnuKeepAsIs", "Keep as is"), &MenuItem::Click, this, [this] { mnuKeepAsIs_Click(); });
    connect(actions->add("mnuAccept", "Accept EBU suggestion"), &MenuItem::Click, this, [this] { mnuAccept_Click(); });
    connect(actions->add("mnuSeeOthers", "See other suggestions"), &MenuItem::Click, this,
            [this] { mnuSeeOthers_Click(); });
    MenuItem* suggestions = addMenu(*this, "mnuSuggestions", "Suggestions");
    // The first item of the suggestions is made and connected here; BuildSuggestionMenu adds those
    // from 2 on when a row needs them.
    connect(suggestions->addArrayItem("mnuSuggestion", 1, "Suggestion"), &MenuItem::Click, this,
            [this] { mnuSuggestion_Click(1); });
    actions->setVisible(false);
    suggestions->setVisible(false);
    menuBar()->hide();

    setClientSize(10800, 5200);
    // Takes the larger of the layout's own size and the size set above, in each direction, so
    // controls that need more room are not cut off.
    setFixedSize(sizeHint().expandedTo(size()));
}

void frmEBUCheck::Form_Load() {
    m_Dialer = dz::outside::createDialer();
    // Lets waiting events through after each text, so that the status is painted while the Dial
    // call has not yet returned.
    m_Dialer->StatusChange = [this](const std::string& text) {
        setStatus(text);
        DoEvents();
    };
    // Adds one location and stores its number as item data. NewIndex gives the place where the
    // item went, which the number must follow.
    m_Dialer->NoteLocation = [this](const std::string& name, std::int32_t id, bool) {
        auto* locations = control<ComboBox>("Locations");
        locations->AddItem(name);
        locations->setItemData(locations->NewIndex(), id);
    };
    auto* connections = control<ComboBox>("PhoneConnections");
    connections->Clear();
    connections->AddItem("LAN");
    auto names = m_Dialer->EntryNames();
    // Starts at the second name, leaving "LAN" as item 0 and the dial-up entries after it.
    // PhoneConnections_Click relies on this order when it takes index 0 for the LAN.
    for (std::size_t i = 1; i < names.size(); ++i)
        connections->AddItem(names[i]);
    // Connected after the list is filled, so filling it cannot run the handler before the other
    // controls have their contents.
    connect(connections, &ComboBox::Click, this, [this] { PhoneConnections_Click(); });
}

void frmEBUCheck::Form_QueryUnload(int& cancel, int unloadMode) {
    // The close box ends the wizard as Cancel on the first step does; the
    // window stays loaded for the next opening.
    if (unloadMode == vbFormControlMenu) {
        // Holds the unloading back for the close box only; other reasons to unload go through.
        cancel = 1;
        // During a transfer the box just asks it to stop, as closing now would take the data away
        // from under the running step.
        if (busy_) {
            cancelRequested_ = true;
            return;
        }
        HangUpAndClose();
    }
}

// ---- the frame ----

void frmEBUCheck::Initialise(bool FullDownload) {
    // Comes first because GoToStep(0) needs the dialer that Form_Load makes. The lines after it
    // clear what an earlier use of the same window left behind.
    Load();
    hasDialled_ = false;
    fullDownload_ = FullDownload;
    cancelRequested_ = false;
    downloaded_ = false;
    control<CommandButton>("Cancel")->setEnabled(true);
    GoToStep(0);
}

// Answers false when the step does not exist or its work failed; in the second case it has already
// gone back a step, so the caller must not move on. Both buttons are enabled before the range
// check, and currentStep_ is unchanged by a step out of range.
bool frmEBUCheck::GoToStep(std::int16_t n) {
    auto* ok = control<CommandButton>("OK");
    auto* cancel = control<CommandButton>("Cancel");
    ok->setEnabled(true);
    cancel->setEnabled(true);
    if (n < 0 || n > 3)
        return false;
    currentStep_ = n;
    for (int i = 0; i < 4; ++i) {
        auto* frame = control<Frame>("StepFrame", i);
        frame->setEnabled(true);
        frame->setVisible(i == n);
    }
    cancel->setCaption(n == 0 ? "Cancel" : "Back");
    ok->setCaption(n == 3 ? "OK" : "Next");

    switch (n) {
    case 0: {
        auto* locations = control<ComboBox>("Locations");
        // The list is refilled at each entry. "Don't Dial" must be item 0, since OK_Click dials
        // for any index above 0.
        locations->Clear();
        locations->AddItem("Don't Dial");
        locations->setItemData(0, 0);
        m_Dialer->ListLocations();
        std::string last = Registry::GetRegString(Registry::HKEY_CURRENT_USER, ebucheck::kUserKey, "Last Connection", "LAN");
        auto* connections = control<ComboBox>("PhoneConnections");
        // Stays -1 when the remembered connection is no longer in the list; PhoneConnections_Click
        // then treats the choice as the LAN without stored settings to show.
        int found = -1;
        for (int i = 0; i < connections->ListCount(); ++i)
            if (dz::rt::textEqual(connections->List(i), last)) {
                found = i;
                break;
            }
        {
            // The signal is held back so that the handler runs once, by the call below, whether or
            // not the index changes.
            QSignalBlocker quiet(connections);
            connections->setListIndex(found);
        }
        PhoneConnections_Click();
        break;
    }
    case 1:
        LoadCountyList();
        break;
    case 2: {
        auto* grid = control<FlexGrid>("MisMatches");
        // Rows and suggestions go together: a row left behind would point into a list that no
        // longer holds its suggestions.
        grid->setRows(1);
        rowSuggestions_.clear();
        try {
            if (!runDownload()) {
                // Goes from step 2 to step 1, which reads the county list again, and answers false
                // so that OK_Click leaves the user there.
                GoToStep(static_cast<std::int16_t>(currentStep_ - 1));
                return false;
            }
            setStatus("Checking club members' EBU numbers");
            Screen::setMousePointer(vbHourglass);
            DoEvents();
            ebucheck::CheckResult result;
            {
                // runDownload has already given its own flag back, so the check of the members
                // needs one for itself.
                Busy busy(busy_);
                result = ebucheck::CheckAllMembers(db_);
            }
            rowSuggestions_ = std::move(result.suggestions);
            for (const auto& r : result.rows) {
                int row = grid->Rows();
                // The heading is row 0, so the old row count is the index of the new row: the
                // first mismatch goes from 1 row to 2 and fills row 1.
                grid->setRows(row + 1);
                grid->setTextMatrix(row, 0, r.name);
                grid->setTextMatrix(row, 1, r.weThink);
                grid->setTextMatrix(row, 2, r.suggestion);
                grid->setTextMatrix(row, 3, r.location);
                grid->setTextMatrix(row, 4, r.action);
                // Later handlers read this number to find the suggestions: 1 stands for
                // rowSuggestions_[0], and a number outside the list makes them ignore the row.
                grid->setRowData(row, r.suggestions);
            }
            setStatus("");
            Screen::setMousePointer(vbDefault);
        } catch (const dz::com::Error& e) {
            // The hourglass must be taken back before the message, as the error can come from the
            // download or from the check that set it.
            Screen::setMousePointer(vbDefault);
            setStatus("");
            MsgBox(e.description(), vbExclamation, "Cannot read EBU membership information");
            grid->setRows(1);
            rowSuggestions_.clear();
            GoToStep(static_cast<std::int16_t>(currentStep_ - 1));
            return false;
        }
        break;
    }
    case 3: {
        auto* caption = control<Label>("DownloadCaption");
        caption->setCaption("Downloading EBU database. Please wait");
        // There is nothing to confirm until the download ends. Cancel stays enabled meanwhile, and
        // on this step it only asks the transfer to stop.
        ok->setEnabled(false);
        cancel->setCaption("Cancel");
        Screen::setMousePointer(vbHourglass);
        bool done = false;
        try {
            done = runDownload();
        } catch (const dz::com::Error& e) {
            Screen::setMousePointer(vbDefault);
            MsgBox(e.description(), vbExclamation, "Cannot read EBU membership information");
        }
        Screen::setMousePointer(vbDefault);
        // OK_Click reads this to decide whether the date of the last download is recorded.
        downloaded_ = done;
        ok->setEnabled(true);
        // The result, good or bad, is the last page: only OK is left, and it closes the window.
        cancel->setEnabled(false);
        caption->setCaption(done ? "EBU membership numbers installed in local database" : "EBU database download failed");
        return done;
    }
    }
    return true;
}

// Downloads the list for steps 2 and 3. False comes from the download itself; an error is passed
// on to GoToStep, which shows it, after the progress bar is hidden either way.
bool frmEBUCheck::runDownload() {
    Busy busy(busy_);
    // Cleared at the start, so a Cancel pressed during an earlier transfer does not stop this one.
    cancelRequested_ = false;
    ebucheck::TransferHooks h = hooks();
    try {
        bool ok = ebucheck::DownloadMembershipList(db_, m_cUnzip, connection(), h);
        hideProgress();
        return ok;
    } catch (...) {
        hideProgress();
        throw;
    }
}

void frmEBUCheck::OK_Click() {
    // A transfer handles events while it runs, so a click can arrive in the middle of it and would
    // start the step a second time.
    if (busy_)
        return;
    switch (currentStep_) {
    case 0: {
        if (dz::rt::Trim(ebucheck::EBUBaseURL()).empty()) {
            MsgBox(kNotSet, vbExclamation, "EBU address not set");
            return;
        }
        std::string chosen = chosenConnection();
        // Saved before dialling, so the entries are kept even when the call fails. A notice about
        // the password is shown but does not stop the step.
        std::string notice = ebucheck::SaveConnectionSettings(
            chosen, control<TextBox>("UserName")->Text(), control<TextBox>("Password")->Text(),
            control<CheckBox>("RememberPassword")->Value() == vbChecked, lanChosen_, control<TextBox>("Proxy")->Text());
        if (!notice.empty())
            MsgBox(notice, vbExclamation, "Password not remembered");
        auto* locations = control<ComboBox>("Locations");
        if (locations->ListIndex() > 0) {
            // Set before the attempt, so that a call that fails partway is hung up too when the
            // window closes.
            hasDialled_ = true;
            m_Dialer->setCurrentLocation(locations->ItemData(locations->ListIndex()));
            m_Dialer->setEntry(chosen);
            setStatus("Dialing " + m_Dialer->Entry());
            DoEvents();
            auto* ok = control<CommandButton>("OK");
            auto* cancel = control<CommandButton>("Cancel");
            auto* frame = control<Frame>("StepFrame", 0);
            // busy_ is not set during dialling although status texts let events through. Disabling
            // the controls is what prevents a second call; after a success GoToStep enables them
            // again.
            ok->setEnabled(false);
            cancel->setEnabled(false);
            frame->setEnabled(false);
            try {
                m_Dialer->Dial();
            } catch (const dz::com::Error& e) {
                setStatus("");
                if (MsgBox(e.description(), vbRetryCancel | vbExclamation, "Dial failed") != vbRetry) {
                    HangUpAndClose();
                    return;
                }
                // The step is the user's again, to change it or try again.
                ok->setEnabled(true);
                cancel->setEnabled(true);
                frame->setEnabled(true);
                return;
            }
            setStatus("");
        }
        break;
    }
    case 1:
        if (!ConfirmCounties())
            return;
        break;
    case 2: {
        auto* grid = control<FlexGrid>("MisMatches");
        // Each row is handed over with the text of its Action column and a pointer into
        // rowSuggestions_. The pointers hold because that list is not changed before
        // HangUpAndClose clears it.
        std::vector<ebucheck::RowAction> rows;
        for (int r = 1; r < grid->Rows(); ++r) {
            int index = grid->RowData(r);
            if (index >= 1 && index <= static_cast<int>(rowSuggestions_.size()))
                rows.push_back({grid->TextMatrix(r, 4), &rowSuggestions_[static_cast<std::size_t>(index - 1)]});
        }
        // A failure leaves the window on this step with the chosen actions still in the grid, and
        // the date below is not recorded.
        try {
            ebucheck::ApplyActions(db_, rows);
        } catch (const dz::com::Error& e) {
            MsgBox(e.description(), vbExclamation, "Failed to update members");
            return;
        }
        db_.setLastGotEBUNumbers(dz::rt::Today());
        HangUpAndClose();
        return;
    }
    case 3:
        // After a failed or cancelled download the earlier date stays.
        if (downloaded_)
            db_.setLastGotEBUNumbers(dz::rt::Today());
        HangUpAndClose();
        return;
    }
    // After step 0 or 1.
    if (currentStep_ == 0 && fullDownload_) {
        // The full download needs neither counties nor mismatches. The answer is not needed, since
        // step 3 shows its result in its own frame.
        GoToStep(3);
        return;
    }
    if (!GoToStep(static_cast<std::int16_t>(currentStep_ + 1)))
        return;   // the step it came back to is the user's to try again
    // The step is tested as well because the grid is also empty on the way to step 1. With no
    // mismatches there is nothing to apply, so the check counts as done and its date is recorded.
    if (currentStep_ == 2 && control<FlexGrid>("MisMatches")->Rows() <= 1) {
        MsgBox("There are no mismatches between your club's records and the EBU membership list.", vbInformation,
               "No mismatches");
        db_.setLastGotEBUNumbers(dz::rt::Today());
        HangUpAndClose();
    }
}

void frmEBUCheck::Cancel_Click() {
    // Only sets the flag, which the transfer asks for through the cancelRequested hook; the step
    // then ends in its own code.
    if (busy_ || currentStep_ == 3) {
        cancelRequested_ = true;
        return;
    }
    // From step 0 this asks for step -1, which GoToStep refuses, and the window closes. Step 3 has
    // returned above, so going back reaches step 1 at most and never starts a download.
    if (!GoToStep(static_cast<std::int16_t>(currentStep_ - 1)))
        HangUpAndClose();
}

// Ends the wizard on every path. A failure to hang up is passed over so that the window closes all
// the same; the remaining state is reset by the next Initialise.
void frmEBUCheck::HangUpAndClose() {
    if (hasDialled_) {
        try {
            m_Dialer->HangUp();
        } catch (...) {
        }
    }
    rowSuggestions_.clear();
    Hide();
}

std::string frmEBUCheck::chosenConnection() const {
    auto* connections = control<ComboBox>("PhoneConnections");
    int index = connections->ListIndex();
    // Empty when nothing is chosen, as after a remembered connection was not found.
    return index < 0 ? std::string() : connections->List(index);
}

std::string frmEBUCheck::ConnectionKeyPath() const { return ebucheck::ConnectionKeyPath(chosenConnection()); }

// Shows the stored settings of the chosen connection. The Locations list must already hold "Don't
// Dial", because most paths select item 0; GoToStep fills it before calling this.
void frmEBUCheck::PhoneConnections_Click() {
    auto* connections = control<ComboBox>("PhoneConnections");
    int index = connections->ListIndex();
    // No choice (-1) counts as the LAN, like item 0.
    lanChosen_ = index <= 0;
    std::string defaultUser;
    if (index > 0) {
        m_Dialer->setEntry(connections->List(index));
        defaultUser = m_Dialer->UserName();
    }
    control<TextBox>("Proxy")->setVisible(lanChosen_);
    control<Label>("ProxyPrompt")->setEnabled(lanChosen_);
    auto* user = control<TextBox>("UserName");
    auto* password = control<TextBox>("Password");
    auto* locations = control<ComboBox>("Locations");
    ebucheck::ConnectionSettings s = ebucheck::LoadConnectionSettings(chosenConnection(), defaultUser);
    // No key path means no connection whose settings could be shown, so the fields are emptied and
    // dialling is ruled out.
    if (ConnectionKeyPath().empty()) {
        user->setText("");
        password->setText("");
        locations->setListIndex(0);
        locations->setEnabled(false);
    } else {
        user->setText(s.userName);
        if (lanChosen_) {
            locations->setListIndex(0);
            locations->setEnabled(false);
            control<TextBox>("Proxy")->setText(s.proxy);
        } else {
            locations->setEnabled(true);
            // A dial-up connection stored as one to dial first starts at the dialer's current
            // location, any other at "Don't Dial".
            if (s.dialBeforePosting != 0)
                SelectCurrentLocation();
            else
                locations->setListIndex(0);
        }
        password->setText(s.password);
    }
    // Without a keyring the password is typed at each opening.
    auto* remember = control<CheckBox>("RememberPassword");
    remember->setEnabled(s.canRemember);
    remember->setToolTip(QString::fromStdString(s.cannotRemember));
    // Ticked exactly when a password was filled in, so this must follow the setting of the
    // password box.
    remember->setValue(password->Text().empty() ? vbUnchecked : vbChecked);
    if (!s.notice.empty())
        MsgBox(s.notice, vbExclamation, "Remembered password");
}

void frmEBUCheck::SelectCurrentLocation() {
    auto* locations = control<ComboBox>("Locations");
    std::int32_t current = m_Dialer->CurrentLocation();
    for (int i = 0; i < locations->ListCount(); ++i)
        if (locations->ItemData(i) == current && i > 0) {
            locations->setListIndex(i);
            return;
        }
    locations->setListIndex(0);
}

// ---- transfers ----

ebucheck::Connection frmEBUCheck::connection() const {
    // Read from the boxes at each call, so a transfer uses what they hold at its start.
    ebucheck::Connection c;
    c.proxy = control<TextBox>("Proxy")->Text();
    c.userName = control<TextBox>("UserName")->Text();
    c.password = control<TextBox>("Password")->Text();
    return c;
}

// The functions keep a pointer to this window, so they must not be used after it is gone.
ebucheck::TransferHooks frmEBUCheck::hooks() {
    ebucheck::TransferHooks h;
    h.status = [this](const std::string& text) { setStatus(text); };
    h.repaint = [] { DoEvents(); };
    h.progress = [this](std::uint64_t received, std::uint64_t total) {
        showProgress(received, total);
        // Lets a click on Cancel arrive between two pieces of the transfer. The true below does
        // not hide it: stopping is asked for through cancelRequested.
        DoEvents();
        return true;
    };
    h.cancelRequested = [this] { return cancelRequested_; };
    return h;
}

void frmEBUCheck::setStatus(const std::string& text) { findChild<StatusBar*>("StatusBar")->setSimpleText(text); }

void frmEBUCheck::showProgress(std::uint64_t received, std::uint64_t total) {
    auto* bar = findChild<ProgressBar*>("TransferProgress");
    bar->show();
    // A total of 0 means the size is not known, and it would also divide by zero below; the bar
    // then shows activity without a share.
    if (total == 0) {
        bar->setBusy(true);
        return;
    }
    bar->setMax(1000);
    // Scaled to thousandths so that the value fits an int whatever the size: 3,000,000 of
    // 12,000,000 bytes gives 250.
    bar->setValue(static_cast<int>(received * 1000 / total));
}

void frmEBUCheck::hideProgress() { findChild<ProgressBar*>("TransferProgress")->hide(); }

// ---- counties ----

void frmEBUCheck::LoadCountyList() {
    Screen::setMousePointer(vbHourglass);
    std::optional<ebucheck::CountyList> read;
    {
        // The flag is given back at the end of this block, before any message or change of step,
        // so the buttons answer again by then.
        Busy busy(busy_);
        cancelRequested_ = false;
        read = ebucheck::FetchCountyList(connection(), hooks());
    }
    hideProgress();
    Screen::setMousePointer(vbDefault);
    if (!read) {
        // Retry returns to the connection settings rather than reading at once, so the user can
        // correct them; Cancel ends the wizard.
        if (MsgBox("There was a problem reading the county list from the EBU web site.",
                   vbExclamation | vbRetryCancel, "Failed to read county list") == vbRetry)
            GoToStep(0);
        else
            HangUpAndClose();
        return;
    }
    countyList_ = std::move(*read);
    auto* counties = control<ListBox>("Counties");
    auto* selected = control<ListBox>("Selected");
    counties->Clear();
    for (const auto& o : countyList_.offered) {
        counties->AddItem(o.name);
        // The item data is the county's index in countyList_.codes. Include_Click and
        // ConfirmCounties look the code up by it.
        counties->setItemData(counties->NewIndex(), o.line);
    }
    selected->Clear();
    ebucheck::StoredChoice choice = ebucheck::ApplyStoredCounties(db_, countyList_);
    // Fills the right-hand box from the choice stored in the database. A stored line that no
    // offered county has adds nothing.
    for (int line : choice.lines) {
        for (const auto& o : countyList_.offered)
            if (o.line == line) {
                selected->AddItem(o.name);
                selected->setItemData(selected->NewIndex(), line);
            }
    }
    if (!choice.allFound)
        MsgBox("Warning: Not all the counties specified in your club's selected counties list were found in the "
               "latest EBU county list.",
               vbExclamation, "Some counties not found");
}

void frmEBUCheck::Counties_Click() {
    auto* counties = control<ListBox>("Counties");
    int index = counties->ListIndex();
    // Marks the clicked county again, so that a click cannot leave it unselected. Without a
    // current item there is nothing to mark.
    if (index >= 0)
        counties->setSelected(index, true);
}

void frmEBUCheck::Include_Click() {
    auto* counties = control<ListBox>("Counties");
    auto* selected = control<ListBox>("Selected");
    for (int i = 0; i < counties->ListCount(); ++i) {
        if (!counties->Selected(i))
            continue;
        std::int32_t line = counties->ItemData(i);
        bool already = false;
        // Compares codes, not names or lines, so two lines with the same code count as one county.
        // Counties added earlier in this loop are in the box already and are compared as well.
        for (int j = 0; j < selected->ListCount(); ++j)
            if (dz::rt::textEqual(countyList_.codes[static_cast<std::size_t>(selected->ItemData(j))],
                                  countyList_.codes[static_cast<std::size_t>(line)]))
                already = true;
        if (already)
            continue;
        selected->AddItem(counties->List(i));
        selected->setItemData(selected->NewIndex(), line);
    }
}

void frmEBUCheck::Remove_Click() {
    auto* selected = control<ListBox>("Selected");
    // Runs from the end because a removal moves the later items down: going upwards, removing item
    // 1 would bring item 2 into its place and skip it.
    for (int i = selected->ListCount() - 1; i >= 0; --i)
        if (selected->Selected(i))
            selected->RemoveItem(i);
}

// Hands the codes of the right-hand box to the database. When the choice is refused as too long,
// the answer false keeps OK_Click on this step with the selection unchanged.
bool frmEBUCheck::ConfirmCounties() {
    auto* selected = control<ListBox>("Selected");
    std::vector<std::string> codes;
    for (int i = 0; i < selected->ListCount(); ++i)
        codes.push_back(countyList_.codes[static_cast<std::size_t>(selected->ItemData(i))]);
    if (!ebucheck::StoreCountyChoice(db_, codes)) {
        MsgBox("Please reduce the number of counties selected to no more than 20.  Four or five should normally be "
               "sufficient.",
               vbExclamation, "Too many counties selected");
        return false;
    }
    return true;
}

// ---- the mismatch grid ----

void frmEBUCheck::MisMatches_MouseUp(int button, int, float x, float y) {
    if (button != vbRightButton)
        return;
    auto* grid = control<FlexGrid>("MisMatches");
    // The row is remembered because the menu items act on it after this handler. The heading (0)
    // and a place outside the rows open no menu.
    menuRow_ = GridMouseRow(*grid, static_cast<std::int16_t>(dz::rt::roundHalfEven(y)));
    if (menuRow_ <= 0)
        return;
    // Kept so that "See other suggestions" can open the second menu at the same place, long after
    // the mouse event.
    menuX_ = x;
    menuY_ = y;
    int index = grid->RowData(menuRow_);
    if (index < 1 || index > static_cast<int>(rowSuggestions_.size()))
        return;
    const cEBUSuggestions& s = rowSuggestions_[static_cast<std::size_t>(index - 1)];
    switch (grid->MouseCol()) {
    case 2:
    case 3:
        BuildSuggestionMenu();
        break;
    case 4: {
        // Accepting needs at least one suggestion, seeing others at least two.
        menuItem(*this, "mnuAccept")->setVisible(s.count() >= 1);
        menuItem(*this, "mnuSeeOthers")->setVisible(s.count() >= 2);
        // Keeping is offered only when "We Think" starts with a digit, not when it holds a text
        // such as "Non member".
        menuItem(*this, "mnuKeepAsIs")->setVisible(BridgeShares::StartsWithDigit(dz::rt::Trim(grid->TextMatrix(menuRow_, 1))));
        menuItem(*this, "mnuNonMember")->setVisible(true);
        // The mouse position is relative to the grid and the menu's to the client area, so the
        // grid's corner is added, converted from pixels to twips.
        QPoint at = grid->mapTo(client(), QPoint(0, 0));
        PopupMenu(*this, menuItem(*this, "mnuActions"), pixelsToTwips(at.x()) + x, pixelsToTwips(at.y()) + y);
        break;
    }
    default:
        break;
    }
}

void frmEBUCheck::BuildSuggestionMenu() {
    if (menuRow_ <= 0)
        return;
    auto* grid = control<FlexGrid>("MisMatches");
    int index = grid->RowData(menuRow_);
    if (index < 1 || index > static_cast<int>(rowSuggestions_.size()))
        return;
    const cEBUSuggestions& s = rowSuggestions_[static_cast<std::size_t>(index - 1)];
    // With fewer than two there is nothing to choose between, so a click on the suggestion columns
    // shows no menu.
    if (s.count() < 2)
        return;
    MenuItem* menu = menuItem(*this, "mnuSuggestions");
    int items = static_cast<int>(menu->items().size());
    // Items are added but not removed: a row with 5 suggestions creates items 2 to 5, and a later
    // row with 3 reuses the first three and hides the others. Each new item is connected once,
    // with its own number.
    for (int i = items + 1; i <= s.count(); ++i) {
        MenuItem* item = loadMenuItem(*this, "mnuSuggestion", i);
        connect(item, &MenuItem::Click, this, [this, i] { mnuSuggestion_Click(i); });
    }
    for (MenuItem* item : menu->items()) {
        int i = item->Index();
        if (i <= s.count()) {
            item->setCaption(s.MenuText(static_cast<std::int16_t>(i)));
            item->setVisible(true);
        } else {
            item->setVisible(false);
        }
    }
    QPoint at = grid->mapTo(client(), QPoint(0, 0));
    PopupMenu(*this, menu, pixelsToTwips(at.x()) + menuX_, pixelsToTwips(at.y()) + menuY_);
}

// Only writes the word into the Action column. The database is not touched until OK_Click passes
// these words to ApplyActions, so their spelling must match what that function expects.
void frmEBUCheck::mnuAccept_Click() {
    if (menuRow_ > 0)
        control<FlexGrid>("MisMatches")->setTextMatrix(menuRow_, 4, "Accept");
}

// An empty action is how a row is left as it is.
void frmEBUCheck::mnuKeepAsIs_Click() {
    if (menuRow_ > 0)
        control<FlexGrid>("MisMatches")->setTextMatrix(menuRow_, 4, "");
}

void frmEBUCheck::mnuNonMember_Click() {
    if (menuRow_ <= 0)
        return;
    auto* grid = control<FlexGrid>("MisMatches");
    int index = grid->RowData(menuRow_);
    // The action is set only for a member who has an EBU number now; for others the column is
    // emptied, which also withdraws an earlier "Accept".
    bool member = index >= 1 && index <= static_cast<int>(rowSuggestions_.size()) &&
                  rowSuggestions_[static_cast<std::size_t>(index - 1)].CurrentEBUNumber() > 0;
    grid->setTextMatrix(menuRow_, 4, member ? "Non member" : "");
}

void frmEBUCheck::mnuSeeOthers_Click() { BuildSuggestionMenu(); }

void frmEBUCheck::mnuSuggestion_Click(int i) {
    if (menuRow_ <= 0)
        return;
    auto* grid = control<FlexGrid>("MisMatches");
    int index = grid->RowData(menuRow_);
    if (index < 1 || index > static_cast<int>(rowSuggestions_.size()))
        return;
    // A reference, not a copy: the choice must be stored in the list itself, since OK_Click passes
    // pointers to its elements to ApplyActions.
    cEBUSuggestions& s = rowSuggestions_[static_cast<std::size_t>(index - 1)];
    // Must come before the two texts below, so that they show the suggestion just chosen. Choosing
    // one also accepts it.
    s.setSelected(static_cast<std::int16_t>(i));
    grid->setTextMatrix(menuRow_, 2, s.Suggestion(-1));
    grid->setTextMatrix(menuRow_, 3, s.Location(-1));
    grid->setTextMatrix(menuRow_, 4, "Accept");
}
