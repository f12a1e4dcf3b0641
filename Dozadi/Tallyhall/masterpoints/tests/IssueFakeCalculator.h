// A calculator plug-in made in the test program for issuing: what it can
// do (print, export, e-mail), the colours it allows, and switches that make
// single members fail.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace issuetest {

class IssueCalculator : public dz::com::Automation<IssueCalculator> {
public:
    std::string acronym = "EBU";
    bool canPrint = true;
    bool canExport = true;
    std::string email = "mp@ebu.test";
    std::string colours = "0&1&2";
    // The colours of the types that allow others than `colours`.
    std::map<std::int16_t, std::string> coloursByType;
    // Names of members that fail ("CanPrint", "GetColoursForType", ...).
    std::set<std::string> failing;

    std::string Acronym() { return acronym; }
    bool CanPrint() {
        check("CanPrint");
        return canPrint;
    }
    bool CanExport() {
        check("CanExport");
        return canExport;
    }
    std::string EmailSubmissionAddress() {
        check("EmailSubmissionAddress");
        return email;
    }
    // The certificate: the number, the player and the points on three
    // lines, unless certificateText is set.
    std::string certificateText;
    std::string GetCertificate(std::string certificateNo, dz::com::Date, double points, std::int16_t,
                               std::string, std::string playerName, std::string clubName, std::string) {
        check("GetCertificate");
        if (!certificateText.empty()) return certificateText;
        return "#^#14##B" + certificateNo + "\r\n#^" + playerName + "\r\n#^" + clubName + " " +
               std::to_string(static_cast<int>(points));
    }
    std::string GetColoursForType(std::int16_t type) {
        check("GetColoursForType");
        const auto own = coloursByType.find(type);
        return own == coloursByType.end() ? colours : own->second;
    }

    static const dz::com::ClassMembers<IssueCalculator>& members() {
        static const auto m = dz::com::ClassMembers<IssueCalculator>("Calculator", "IssueCalculator")
                                  .getter("Acronym", 1, &IssueCalculator::Acronym)
                                  .getter("CanPrint", 2, &IssueCalculator::CanPrint)
                                  .getter("CanExport", 3, &IssueCalculator::CanExport)
                                  .getter("EmailSubmissionAddress", 4, &IssueCalculator::EmailSubmissionAddress)
                                  .method("GetColoursForType", 5, &IssueCalculator::GetColoursForType)
                                  .method("GetCertificate", 6, &IssueCalculator::GetCertificate);
        return m;
    }

private:
    void check(const std::string& member) {
        if (failing.count(member)) dz::com::raise("IssueCalculator", member + " failed");
    }
};

} // namespace issuetest
