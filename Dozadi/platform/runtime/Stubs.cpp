// Placeholder bodies while the helpers are written; each raises 5.
#include "platform/runtime/Runtime.h"

namespace dz::rt {
// Expands to a whole function body, braces included, so an entry needs neither a semicolon nor a
// return statement. One body suits every return type because raiseRuntime is [[noreturn]]: control
// never reaches the closing brace of a function that owes a value. Number 5 gives the caller
// "Invalid procedure call or argument" with "runtime" as the source. Parameters are left unnamed
// since the body reads none of them.
#define DZ_STUB { raiseRuntime(5, "runtime"); }
// Parameter types must match the header declarations exactly. A definition with different types
// does not fail to compile; it becomes a new overload, and the declared function stays undefined
// until the linker looks for it. That is why overloads such as CInt(double) and
// CInt(std::string_view) each have an entry. Default arguments belong to the declarations and are
// not repeated here. A program may hold only one definition of a non-inline function, so an entry
// cannot be linked together with a real body of the same signature.
DateParts splitDate(double) DZ_STUB
int expandYear(int) DZ_STUB
double DateSerial(int, int, int) DZ_STUB
double TimeSerial(int, int, int) DZ_STUB
double dateFromParts(const DateParts&) DZ_STUB
double combineDateTime(double, double) DZ_STUB
double DateValue(double) DZ_STUB
double TimeValue(double) DZ_STUB
int Year(double) DZ_STUB
int Month(double) DZ_STUB
int Day(double) DZ_STUB
int Hour(double) DZ_STUB
int Minute(double) DZ_STUB
int Second(double) DZ_STUB
int Weekday(double, int) DZ_STUB
double DateAdd(std::string_view, double, double) DZ_STUB
std::int64_t DateDiff(std::string_view, double, double, int) DZ_STUB
std::string MonthName(int, bool) DZ_STUB
std::string WeekdayName(int, bool, int) DZ_STUB
std::optional<double> parseDate(std::string_view) DZ_STUB
bool IsDate(std::string_view) DZ_STUB
double CDate(std::string_view) DZ_STUB
double Now() DZ_STUB
double Today() DZ_STUB
double Timer() DZ_STUB
void setClockForTesting(std::optional<double>) DZ_STUB
double fromUnixSeconds(double) DZ_STUB
double toUnixSeconds(double) DZ_STUB
double fromUnixSecondsLocal(double) DZ_STUB
double toUnixSecondsLocal(double) DZ_STUB
std::string Format(double, std::string_view) DZ_STUB
std::string FormatDate(double, std::string_view) DZ_STUB
std::string generalDate(double) DZ_STUB
double Val(std::string_view) DZ_STUB
std::string CStr(double) DZ_STUB
std::string Str(double) DZ_STUB
std::string CStr(std::int64_t) DZ_STUB
bool IsNumeric(std::string_view) DZ_STUB
double CDbl(std::string_view) DZ_STUB
std::optional<double> tryParseNumber(std::string_view) DZ_STUB
double roundHalfEven(double) DZ_STUB
double Round(double, int) DZ_STUB
double Int(double) DZ_STUB
double Fix(double) DZ_STUB
std::int16_t CInt(double) DZ_STUB
std::int32_t CLng(double) DZ_STUB
std::uint8_t CByte(double) DZ_STUB
std::int16_t CInt(std::string_view) DZ_STUB
std::int32_t CLng(std::string_view) DZ_STUB
std::int16_t add16(std::int16_t, std::int16_t) DZ_STUB
std::int16_t sub16(std::int16_t, std::int16_t) DZ_STUB
std::int16_t mul16(std::int16_t, std::int16_t) DZ_STUB
std::int16_t div16(std::int16_t, std::int16_t) DZ_STUB
std::int16_t mod16(std::int16_t, std::int16_t) DZ_STUB
std::int16_t neg16(std::int16_t) DZ_STUB
std::int16_t checked16(std::int64_t) DZ_STUB
std::int32_t add32(std::int32_t, std::int32_t) DZ_STUB
std::int32_t sub32(std::int32_t, std::int32_t) DZ_STUB
std::int32_t mul32(std::int32_t, std::int32_t) DZ_STUB
std::int32_t div32(std::int32_t, std::int32_t) DZ_STUB
std::int32_t mod32(std::int32_t, std::int32_t) DZ_STUB
std::int32_t checked32(std::int64_t) DZ_STUB
std::string Hex(std::int64_t) DZ_STUB
std::string Oct(std::int64_t) DZ_STUB
int textCompare(std::string_view, std::string_view) DZ_STUB
bool textEqual(std::string_view, std::string_view) DZ_STUB
int binaryCompare(std::string_view, std::string_view) DZ_STUB
std::string LCase(std::string_view) DZ_STUB
std::string UCase(std::string_view) DZ_STUB
bool Like(std::string_view, std::string_view, bool) DZ_STUB
std::string Trim(std::string_view) DZ_STUB
std::string LTrim(std::string_view) DZ_STUB
std::string RTrim(std::string_view) DZ_STUB
std::size_t Len(std::string_view) DZ_STUB
std::string Mid(std::string_view, std::size_t, std::size_t) DZ_STUB
std::string Left(std::string_view, std::size_t) DZ_STUB
std::string Right(std::string_view, std::size_t) DZ_STUB
std::size_t InStr(std::size_t, std::string_view, std::string_view, bool) DZ_STUB
std::size_t InStr(std::string_view, std::string_view, bool) DZ_STUB
std::string Replace(std::string_view, std::string_view, std::string_view, bool) DZ_STUB
} // namespace dz::rt
