// The text of one EBU master-point certificate in the certificate mark-up,
// and the number of points in words.
#pragma once

#include <cstdint>
#include <string>

namespace qelmp_ebu::Certificate {

// The governing body's name and postal address, printed on the last line
// when the registry names none (HKEY_LOCAL_MACHINE, the plug-in's key beside
// "EBU Email", value "EBU Postal Address").
inline constexpr const char* kPostalAddress = "EBU, Broadfields, Bicester Road, Aylesbury, Bucks HP19 8AZ";

// The address as set, else kPostalAddress. A stored empty text is kept: the
// club then prints no address.
std::string PostalAddress();

// Eleven lines joined by CR LF (none after the last). Inserted values are not
// escaped: a "#" in them is read as mark-up by the printer.
std::string CertificateText(const std::string& certificateNo, double awardDate, double points, std::int16_t colour,
                            const std::string& natAssocNo, const std::string& playerName,
                            const std::string& clubName, const std::string& clubNo);

// The points rounded half to even, in words: "Seventy Five", "One Hundred and
// Five", "Two Thousand " (a round thousand keeps its trailing blank); 0 gives
// an empty text. 33,000 or more fails with the overflow error.
std::string PointsInWords(double points);
std::string TensInWords(std::int16_t n);
std::string UnitsInWords(std::int16_t n);

} // namespace qelmp_ebu::Certificate
