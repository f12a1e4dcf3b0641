/*
 * Lets the user choose how many complete boards to turn each way, then draws that many at random
 * and turns them. Initialise indexes the boards and sets n_, the ceiling for the four numbers in
 * counts_; the preset buttons and the arrows change counts_, and showCounts puts it on the screen.
 * OK_Click draws from one shared pool and rotates the caller's own cHand objects through the
 * stored pointers, so these must stay alive until the form is done with.
 */
#include "Cardlowe/ui/frmRandom.h"

#include "Cardlowe/model/CountedStrings.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "shared/BridgeShares.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <random>

using namespace dz::forms;

namespace {
// Rounded to the nearest whole number, halves to the even one.
int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// The row index is also the index into counts_, and for the first three rows the argument OK_Click
// gives to RotateHand. Reordering the texts alone would make the labels lie.
constexpr const char* kRowTexts[] = {"to rotate clockwise", "to swap N with S and E with W",
                                     "to rotate anticlockwise", "to import from another board set"};
} // namespace

frmRandom::frmRandom(QWidget* parent) : Form("frmRandom", parent) {
    fixedDialog(*this);
    setCaption("Random Rotate or Merge");
    // One engine, seeded once, serves all forms of this class. Rnd is an ordinary field, so
    // another source can replace it once the constructor has run.
    Rnd = [] {
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    };
    auto* layout = new QVBoxLayout(client());
    auto* heading = addControl<Label>("lbHeading");
    heading->setUseMnemonic(false);
    layout->addWidget(heading);
    auto* select = addControl<Label>("Label1");
    select->setCaption("Select");
    layout->addWidget(select);
    auto* grid = new QGridLayout();
    for (int i = 0; i < 4; ++i) {
        auto* count = addControl<Label>("lbCount(" + std::to_string(i) + ")");
        count->setBorderStyle(1);
        count->setAlignment(1);
        count->setFixedSize(40, 24);
        auto* ud = addControl<UpDown>("udAdjust(" + std::to_string(i) + ")");
        // The control holds no count. Its range leaves one step either way from 0, and
        // udAdjust_Change puts it back to 0 after each click.
        ud->setMin(-1);
        ud->setMax(1);
        ud->setFixedSize(20, 28);
        auto* boards = addControl<Label>("lbBoards(" + std::to_string(i) + ")");
        auto* text = addControl<Label>("lbText(" + std::to_string(i) + ")");
        text->setCaption(kRowTexts[i]);
        grid->addWidget(count, i, 0);
        grid->addWidget(ud, i, 1);
        grid->addWidget(boards, i, 2);
        grid->addWidget(text, i, 3);
        connect(ud, &UpDown::UpClick, this, [this, i] { udAdjust_Change(i, 1); });
        connect(ud, &UpDown::DownClick, this, [this, i] { udAdjust_Change(i, -1); });
    }
    layout->addLayout(grid);
    auto* presets = new QGridLayout();
    struct Preset {
        const char* name;
        const char* caption;
        const char* text;
    };
    int row = 0;
    for (const Preset& p : {Preset{"cmdHalf", "Half", "Rotate half the boards clockwise"},
                            Preset{"cmdThird", "Third", "Rotate a third, import a third"},
                            Preset{"cmdQuarter", "Quarter", "Rotate one quarter each way"},
                            Preset{"cmdFifth", "Fifth", "Rotate one fifth each way and import one fifth"}}) {
        auto* b = addControl<CommandButton>(p.name);
        b->setCaption(p.caption);
        auto* l = addControl<Label>(std::string("lb") + p.caption);
        l->setCaption(p.text);
        presets->addWidget(b, row, 0);
        presets->addWidget(l, row++, 1);
    }
    layout->addLayout(presets);
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(control<CommandButton>("cmdHalf"), &CommandButton::Click, this, [this] { cmdHalf_Click(); });
    connect(control<CommandButton>("cmdThird"), &CommandButton::Click, this, [this] { cmdThird_Click(); });
    connect(control<CommandButton>("cmdQuarter"), &CommandButton::Click, this, [this] { cmdQuarter_Click(); });
    connect(control<CommandButton>("cmdFifth"), &CommandButton::Click, this, [this] { cmdFifth_Click(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmRandom::Initialise(const std::vector<cardlowe::cHand*>& completedBoards) {
    Load();
    CompletedBoards.clear();
    // Boards with the same number, box and session share a key, so the last one wins and n_ counts
    // distinct boards, not entries in the argument.
    for (cardlowe::cHand* b : completedBoards)
        CompletedBoards[cardlowe::BoardKey(b->BoardNo, b->BoxNo, b->SessionNo)] = b;
    n_ = static_cast<int>(CompletedBoards.size());
    // Only OK_Click sets this to false, so every other way out reads as cancelled. The Half preset
    // below needs n_ to be set already.
    Cancelled = true;
    cmdHalf_Click();
    control<Label>("lbHeading")
        ->setCaption("There are " + std::to_string(n_) + " fully dealt boards available for random changing");
    // Each preset needs at least as many boards as it has parts. With n_ = 2, a third would round
    // from 0.67 to 1, and the preset would use up both boards.
    control<CommandButton>("cmdThird")->setEnabled(n_ > 2);
    control<CommandButton>("cmdQuarter")->setEnabled(n_ > 3);
    control<CommandButton>("cmdFifth")->setEnabled(n_ > 4);
}

void frmRandom::setCounts(int clockwise, int swap, int anticlockwise, int import) {
    counts_ = {clockwise, swap, anticlockwise, import};
    showCounts();
}

void frmRandom::showCounts() {
    for (int i = 0; i < 4; ++i) {
        const int c = counts_[static_cast<std::size_t>(i)];
        control<Label>("lbCount", i)->setCaption(std::to_string(c));
        control<Label>("lbBoards", i)->setCaption(c == 1 ? "board" : "boards");
    }
    // OK needs at least one board to work on. With n_ = 1, Half gives roundEven(0.5) = 0 and OK is
    // disabled.
    control<CommandButton>("OK")->setEnabled(counts_[0] + counts_[1] + counts_[2] + counts_[3] > 0);
}

// Halves go to the even number: 5 boards give 2 (from 2.5) and 7 give 4 (from 3.5).
void frmRandom::cmdHalf_Click() { setCounts(roundEven(n_ / 2.0), 0, 0, 0); }
void frmRandom::cmdThird_Click() { setCounts(roundEven(n_ / 3.0), 0, 0, roundEven(n_ / 3.0)); }
void frmRandom::cmdQuarter_Click() {
    const int q = roundEven(n_ / 4.0);
    setCounts(q, q, q, 0);
}
void frmRandom::cmdFifth_Click() {
    const int f = roundEven(n_ / 5.0);
    setCounts(f, f, f, f);
}

// Steps one count and holds it between 0 and what the other three rows leave over. With n_ = 10
// and counts 5, 2, 2, 0, the first row can rise to 6; a further click makes 7, which is cut back
// to 6.
void frmRandom::udAdjust_Change(int index, int step) {
    int rest = n_;
    for (int i = 0; i < 4; ++i)
        if (i != index) rest -= counts_[static_cast<std::size_t>(i)];
    int& c = counts_[static_cast<std::size_t>(index)];
    c += step;
    if (c < 0) c = 0;
    if (c > rest) c = std::max(rest, 0);
    control<UpDown>("udAdjust", index)->setValue(0);
    showCounts();
}

// Draws without putting back: each number picked leaves the caller's pool, so later draws from the
// same pool work on what remains. Stops early if the pool runs dry.
cIntegerList frmRandom::PickRandomBoards(cIntegerList& pool, int count) {
    cIntegerList picked;
    for (int i = 0; i < count && pool.Count() > 0; ++i) {
        const int k = static_cast<int>(Rnd() * pool.Count());
        // Item counts from 1. With 5 numbers left, Rnd() = 0.99 gives k = 4 and so item 5; the min
        // keeps a source that returns exactly 1 from asking for item 6.
        const std::int16_t number = pool.Item(static_cast<std::int16_t>(std::min(k, pool.Count() - 1) + 1));
        picked.Add(number);
        pool.Remove(number);
    }
    return picked;
}

std::vector<cardlowe::cHand*> frmRandom::BoardsOf(const cIntegerList& list) const {
    std::vector<cardlowe::cHand*> out;
    // The list holds board numbers only, so box 0 and session 1 are filled in for the key; a
    // number without an entry is passed over.
    for (std::int16_t number : list.items())
        if (cardlowe::cHand* b = BridgeShares::CollectionItemOrNothing(CompletedBoards,
                                                                        cardlowe::BoardKey(number, 0, 1)))
            out.push_back(b);
    return out;
}

void frmRandom::OK_Click() {
    cIntegerList pool;
    for (const auto& [key, board] : CompletedBoards) pool.Add(board->BoardNo);
    // The three draws share the pool, so a board taken for one turn is not offered to the next.
    // The import count, counts_[3], is not used here and is read through counts().
    for (cardlowe::cHand* b : BoardsOf(PickRandomBoards(pool, counts_[0]))) b->RotateHand(0);
    for (cardlowe::cHand* b : BoardsOf(PickRandomBoards(pool, counts_[2]))) b->RotateHand(2);
    for (cardlowe::cHand* b : BoardsOf(PickRandomBoards(pool, counts_[1]))) b->RotateHand(1);
    Cancelled = false;
    Hide();
}

void frmRandom::Cancel_Click() { Hide(); }

void frmRandom::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Hide(); });
}
