// Random changes to the complete boards of session 1, box 0: some rotated
// clockwise, some anticlockwise, some turned North to South, so that a set
// of deals can be played again without being recognised.
#pragma once

#include "Cardlowe/model/cHand.h"
#include "platform/forms/Form.h"
#include "shared/IntegerList.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class frmRandom : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmRandom(QWidget* parent = nullptr);

    bool Cancelled = true;
    // The uniform random numbers (0 up to but not including 1) the draw
    // uses; tests put a seeded source here.
    std::function<double()> Rnd;

    void Initialise(const std::vector<cardlowe::cHand*>& completedBoards);
    // Counts: clockwise, swap North with South, anticlockwise, import.
    const std::array<int, 4>& counts() const { return counts_; }

    void cmdHalf_Click();
    void cmdThird_Click();
    void cmdQuarter_Click();
    void cmdFifth_Click();
    void udAdjust_Change(int index, int step);
    void OK_Click();
    void Cancel_Click();

    cIntegerList PickRandomBoards(cIntegerList& pool, int count);
    std::vector<cardlowe::cHand*> BoardsOf(const cIntegerList& list) const;

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void setCounts(int clockwise, int swap, int anticlockwise, int import);
    void showCounts();
    std::map<std::string, cardlowe::cHand*> CompletedBoards;
    int n_ = 0;
    std::array<int, 4> counts_{};
};
