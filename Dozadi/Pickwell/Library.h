// Facts shared by the three controls of the Pickwell library: its name,
// identities, the server description and the one shared helper.
#pragma once

#include "platform/com/Server.h"

#include <string_view>

namespace pickwell {

inline constexpr const char* kLibraryName = "Pickwell";
inline constexpr const char* kTypeLibId = "{10AB5B29-741A-4349-8645-FD898D2B34E4}";
// OLE miscellaneous status of every control: recompose on resize, can't
// link inside, inside-out, activate when visible, set client site first.
inline constexpr std::int32_t kMiscStatus = 131473;

inline constexpr const char* kDateSelectorClsid = "{16AC4EDB-A4A2-48E4-8745-FECF945DC85E}";
inline constexpr const char* kDateSelectorIid = "{66450063-1C58-45FE-8E1C-176E9BA16AD0}";
inline constexpr const char* kDateSelectorEventsIid = "{0F9986C7-07B4-421F-9649-C03104563F5E}";
// The interfaces of the previous version, still answered for hosts built against it.
inline constexpr const char* kDateSelectorIidV1 = "{850DEE1B-53D1-47C3-A73C-C4239759F172}";
inline constexpr const char* kDateSelectorEventsIidV1 = "{AB78A353-6D56-455D-9E5E-925B265E5A0F}";

inline constexpr const char* kTextSelectorClsid = "{C5E63D80-7869-4D83-8A65-9A7230CEF148}";
inline constexpr const char* kTextSelectorIid = "{5571EEF7-5011-4112-9CE6-912FB7B21195}";
inline constexpr const char* kTextSelectorEventsIid = "{F5BAA972-94A0-4483-95E4-A209787C5306}";

inline constexpr const char* kTimeSelectorClsid = "{FD3BC3C6-E97A-458D-AE31-1CACFE8D9089}";
inline constexpr const char* kTimeSelectorIid = "{5690C776-9D9B-4171-994A-BB3827E5AB7C}";
inline constexpr const char* kTimeSelectorEventsIid = "{F17292C7-7768-46CB-8E79-07B4D4A34011}";

// True when the text's first character lies between "0" and "9".
bool FirstCharIsDigit(std::string_view text);

dz::com::ServerModule& serverModule();
dz::com::LiveCounter& liveObjects();

// Runs a handler that the window system started (a key, a click, a change of
// a box): nothing it raises may unwind into the toolkit.
template <class F>
void guarded(F&& f) noexcept;

} // namespace pickwell

#include "platform/forms/RuntimeError.h"

template <class F>
void pickwell::guarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        dz::forms::reportUnhandledError();
    }
}
