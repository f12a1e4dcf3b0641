// The award dialog: one master-point award of a competition, new or
// amended: the player (a member chosen from the member list or a
// non-member typed by name), session, colour, points and status. Modal; it
// writes nothing itself: its opener reads the public fields after it hides.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dz::forms {
class Label;
}

class frmMPDetails : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMPDetails(QWidget* parent = nullptr);

    void Initialise(std::string_view GovBody, std::int32_t CompetitionID, std::string_view CompetitionName,
                    double CompetitionDate, std::int32_t mpLevel, std::int32_t PointsColour, std::int16_t Session,
                    std::int32_t MemberNo, std::string_view MemName, double CurrentPoints, std::int32_t Status,
                    bool AutoChoose);

    // Chooses a member into the label (the main window's member chooser);
    // answers the member's number, or below 0 when none was chosen.
    std::function<std::int32_t(dz::forms::Label*, Form&)> ChooseMemberInto;

    bool Cancelled = true;
    std::int32_t PlayerID = -1;
    std::string PlayerName;
    double Award = 0;
    std::int32_t RevisedStatus = 0;
    std::int32_t Colour = 0;
    std::int16_t SessionNo = 1;

    void CheckEntries();

protected:
    void Form_Load() override;

private:
    void ChooseMember_Click();
    void cbNonMember_Click();
    void OK_Click();
    void Cancel_Click();
    void SelectStatus(std::int32_t status);

    dz::com::Object CurrentCalculator;
    std::vector<std::int32_t> AllowedColourList;
    bool ExistingAward = false;
    bool Updating = false;
    // An amended award's points as stored and the text they were shown as:
    // while the box still holds that text the stored value stands, whatever
    // the typing filter would make of it.
    double StoredPoints = 0;
    std::string StoredPointsText;
};
