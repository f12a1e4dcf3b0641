// Members' EBU numbers as the EBU check compares them.
#pragma once

#include <string>
#include <string_view>

class cDatabase;

// Rewrites every EBU number stored with leading zeros ("007") as the decimal
// text of its whole-number value ("7"; "000" becomes "0"). A number that is
// not a whole number ("0A12", "01.5") is left as it is, and a row that
// cannot be written is passed over. Opens and closes the data layer itself;
// shows nothing.
void TrimEBUNumberZeros(cDatabase& database);

// The stored text with its leading zeros gone when it is a whole number
// (digits only); otherwise unchanged.
std::string TrimmedEBUNumber(std::string_view stored);
