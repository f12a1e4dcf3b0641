/*
 * Builds one window with the controls of the forms layer and wires their events so that each
 * effect can be read back. The constructor creates, names and places the controls and connects the
 * two menu items. Form_Load relies on the pointers set there: it fills the controls and connects
 * the other handlers. Several handlers append to the shared log, so it holds events in the order
 * they arrived; the rest write to a label or the status text.
 */
#include "Gallery.h"

#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"

namespace dz::forms::gallery {

frmGallery::frmGallery() : Form("frmGallery") {
    setCaption("Forms gallery");
    // Sizes and positions are in twips, 15 to a pixel, so this is 640 by 480 pixels.
    setClientSize(9600, 7200);

    auto* file = addMenu(*this, "mnuFile", "&File");
    auto* exit = file->add("mnuFileExit", "E&xit");
    auto* view = addMenu(*this, "mnuView", "&View");
    auto* retired = view->add("mnuViewRetired", "Show &retired members", "Ctrl+R");
    connect(exit, &MenuItem::Click, this, [this] { Unload(); });
    // chkRetired is not created yet; the handler reads it through this when clicked, by which time
    // the constructor has set it.
    connect(retired, &MenuItem::Click, this, [this, retired] {
        retired->setChecked(!retired->Checked());
        chkRetired->setValue(retired->Checked() ? vbChecked : vbUnchecked);
    });

    lblChoice = addControl<Label>("lblChoice");
    Move(lblChoice, 120, 120, 4200, 255);
    txtName = addControl<TextBox>("txtName");
    Move(txtName, 120, 420, 2400, 285);
    txtNotes = addControl<TextArea>("txtNotes");
    Move(txtNotes, 120, 780, 2400, 900);
    cmdOK = addControl<CommandButton>("cmdOK", nullptr, QString("OK"));
    cmdOK->setDefault(true);
    Move(cmdOK, 2640, 420, 1095, 375);
    cmdCancel = addControl<CommandButton>("cmdCancel", nullptr, QString("Cancel"));
    cmdCancel->setCancel(true);
    Move(cmdCancel, 2640, 840, 1095, 375);
    chkRetired = addControl<CheckBox>("chkRetired", nullptr, QString("&Retired"));
    Move(chkRetired, 2640, 1260, 1455, 255);

    fraGender = addControl<Frame>("fraGender", nullptr, QString("Gender"));
    Move(fraGender, 120, 1800, 2400, 735);
    // The index in the name lets control("optGender", 0) find the button. Its position counts from
    // the frame's corner, not the form's.
    optGender[0] = addControl<OptionButton>("optGender(0)", fraGender, QString("&Male"));
    Move(optGender[0], 120, 270, 975, 255);
    optGender[1] = addControl<OptionButton>("optGender(1)", fraGender, QString("&Female"));
    Move(optGender[1], 1200, 270, 975, 255);

    lstMembers = addControl<ListBox>("lstMembers");
    // Set while the list is empty, so each later AddItem files its entry in order.
    lstMembers->setSorted(true);
    Move(lstMembers, 120, 2640, 2400, 1335);
    cboPolicy = addControl<ComboBox>("cboPolicy", nullptr, vbComboDropdownList);
    Move(cboPolicy, 2640, 1620, 1455, 315);

    vsbSession = addControl<ScrollBar>("vsbSession", nullptr, Qt::Vertical);
    // The range runs backwards, 99 at the top and 1 at the bottom, so the up arrow raises the
    // value: from 1 to 2.
    vsbSession->setRange(99, 1);
    Move(vsbSession, 4320, 420, 255, 1095);
    lblSession = addControl<Label>("lblSession");
    lblSession->setBorderStyle(1);
    Move(lblSession, 4680, 420, 495, 285);
    txtTables = addControl<TextBox>("txtTables");
    Move(txtTables, 4680, 840, 495, 285);
    udTables = addControl<UpDown>("udTables");
    udTables->setMin(1);
    udTables->setMax(30);
    Move(udTables, 5175, 840, 240, 285);
    udTables->setBuddy(txtTables);

    picSuits = addControl<PictureBox>("picSuits");
    setBackColor(picSuits, 0x00C000);
    Move(picSuits, 4320, 1620, 1695, 495);
    const int codes[4] = {170, 169, 168, 167};
    for (int i = 0; i < 4; ++i) {
        lblSuits[i] = addControl<Label>("lblSuit(" + std::to_string(i) + ")", picSuits);
        // In UTF-8 the lead byte C2 covers codes 128 to 191, and the second byte equals the code:
        // 170 gives C2 AA. A code outside that range would need another lead byte.
        setControlFont(lblSuits[i], "Symbol", 9.75, true);
        // Characters 170, 169, 168, 167 (as Windows-1252 characters).
        lblSuits[i]->setCaption(std::string(1, '\xC2') + static_cast<char>(codes[i]));
        setForeColor(lblSuits[i], (i == 1 || i == 2) ? 0x0000C0 : 0);
        // Lefts are 120, 510, 900 and 1290; the last label ends at 1545, inside the box's 1695.
        Move(lblSuits[i], 120 + i * 390, 120, 255, 255);
    }

    grdAwards = addControl<FlexGrid>("grdAwards");
    Move(grdAwards, 2640, 2640, 3600, 1335);
    lvwClubs = addControl<ListView>("lvwClubs");
    Move(lvwClubs, 6360, 420, 3120, 1695);
    tabPages = addControl<TabStrip>("tabPages");
    Move(tabPages, 6360, 2160, 3120, 375);

    tmrClock = new Timer("tmrClock", this);

    sbStatus = new StatusBar;
    // Made without addControl, so the name that control() looks up is set by hand.
    sbStatus->setObjectName("sbStatus");
    addBottomBar(sbStatus);
}

void frmGallery::Form_Load() {
    for (auto name : {"Smith, John", "Adams, Mary", "Jones, Ann"}) {
        lstMembers->AddItem(name);
        // Sorting may put an entry anywhere, so NewIndex finds it: Jones, added last, lands at 1
        // and gets 10, the length of its name.
        lstMembers->setItemData(lstMembers->NewIndex(), static_cast<int>(std::string(name).size()));
    }
    for (auto p : {"Standard", "Junior", "Life"}) cboPolicy->AddItem(p);
    // Connected after the filling, so only later choices, by code or by the user, reach the log.
    connect(lstMembers, &ListBox::Click, this, [this] {
        lblChoice->setCaption("Member: " + lstMembers->Text());
        log.push_back("lstMembers_Click");
    });
    connect(cboPolicy, &ComboBox::Click, this, [this] { log.push_back("cboPolicy_Click " + cboPolicy->Text()); });
    connect(chkRetired, &CheckBox::Click, this, [this] { log.push_back("chkRetired_Click"); });
    for (int i = 0; i < 2; ++i)
        connect(optGender[i], &OptionButton::Click, this, [this, i] { log.push_back("optGender_Click " + std::to_string(i)); });
    connect(vsbSession, &ScrollBar::Change, this, [this] { lblSession->setCaption(std::to_string(vsbSession->Value())); });
    vsbSession->setValue(1);
    // Written directly, so the label reads 1 even if setting the value raised no Change.
    lblSession->setCaption("1");
    udTables->setValue(8);
    connect(cmdOK, &CommandButton::Click, this, [this] {
        // Logged first, because the message box waits for an answer.
        log.push_back("cmdOK_Click");
        MsgBox("Saved " + txtName->Text(), vbInformation, "Gallery");
    });
    connect(cmdCancel, &CommandButton::Click, this, [this] { log.push_back("cmdCancel_Click"); });

    grdAwards->setCols(3);
    grdAwards->setFixedCols(0);
    grdAwards->setRows(1);
    const char* heads[] = {"Name", "Points", "Colour"};
    for (int c = 0; c < 3; ++c) grdAwards->setTextMatrix(0, c, heads[c]);
    const char* rows[][3] = {{"Adams", "12", "Black"}, {"Jones", "6", "Green"}, {"Smith", "30", "Red"}};
    for (auto& r : rows) {
        grdAwards->AddItem(std::string(r[0]) + "\t" + r[1] + "\t" + r[2]);
        // The row just appended is the last one: after the first AddItem Rows() is 2, so row 1
        // gets 12.
        grdAwards->setRowData(grdAwards->Rows() - 1, std::stoi(r[1]));
    }
    grdAwards->setColWidth(0, 1500);
    // Row and Col choose the cell that the format calls below act on, here "Red" in Smith's row.
    // It stays current afterwards.
    grdAwards->setRow(3);
    grdAwards->setCol(2);
    grdAwards->setCellForeColor(0x0000C0);
    grdAwards->setCellFontBold(true);

    lvwClubs->addColumn("Club", 1800);
    lvwClubs->addColumn("County", 1200);
    int i = lvwClubs->addItem("Hobbleton BC", "c1");
    // Items count from 1 but columns from 0, so 1 here is County.
    lvwClubs->setSubItem(i, 1, "Kent");
    i = lvwClubs->addItem("Quillmere", "c2");
    lvwClubs->setSubItem(i, 1, "Surrey");

    tabPages->addTab("&Members");
    tabPages->addTab("&Awards");
    connect(tabPages, &TabStrip::Click, this, [this] { log.push_back("tabPages_Click " + std::to_string(tabPages->SelectedIndex())); });

    sbStatus->addPanel("Ready");
    sbStatus->addPanel("", 1200, sbrDate);
    // Panels count from 1: status text replaces "Ready" in the first.
    sbStatus->followStatusText(1);

    tmrClock->setInterval(1000);
    connect(tmrClock, &Timer::Tick, this, [this] { setStatusText("Tick " + std::to_string(++ticks)); });
}

} // namespace dz::forms::gallery
