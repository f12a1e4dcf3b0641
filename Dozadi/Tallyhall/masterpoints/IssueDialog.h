// What the issue dialog decides apart from its window: which of its parts
// are open for the method chosen and why OK is refused, the texts that
// describe each method for a governing body, the club's details it offers
// and stores, and the folder for output files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The state of the dialog's frames and OK button for what has been typed.
struct IssueOkState {
    bool DirectCreditFrame = false; // the club name and number
    // The folder for output files; left as it is when the club's details
    // are missing (nothing is decided about the folder then).
    std::optional<bool> FolderFrame;
    bool OK = false;
    std::string WhyNot; // shown when OK is refused, else empty
};

// method: 0 manual, 1 printed, 2 direct (as stored in the settings row).
IssueOkState IssueOkStateFor(int method, std::string_view clubName, std::string_view clubNumber,
                             std::string_view folder);

// The texts that describe direct crediting and printing for a body.
std::string DirectCreditPara1(std::string_view code, bool emailable);
std::string DirectCreditPara2(std::string_view code);
std::string PrintInfoText(std::string_view code);

// The question asked when Computer Printed is chosen.
inline constexpr const char* kNotApprovedTitle = "Not an EBU approved method";
std::string NotApprovedQuestion();

// The club's latest name, and its number with the body only when the body
// is the default governing body ("Governing Body", default "EBU").
struct ClubDetails {
    std::string Name;
    std::string Number;
};
ClubDetails LoadClubDetails(std::string_view code);
// Stores what was changed since loaded: a new name becomes the latest club
// name, a new number is set on every ClubNames row. The data layer must be
// open.
void StoreClubDetails(const ClubDetails& loaded, std::string_view name, std::string_view number);

// The folder for output files ("MP Folder" of the machine), and the folder
// offered for direct crediting when none is set: "MasterPointsUpload"
// beside the program.
std::string MPFolderSetting();
void SetMPFolderSetting(std::string_view folder);
std::string DefaultUploadFolder();
