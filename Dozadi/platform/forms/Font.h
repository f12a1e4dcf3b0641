// The font object a control's Font property holds (the standard font of
// the original platform): a description that can be cloned, tells its
// subscribers of each change, and saves itself as bytes under its class
// identity. Reached across libraries through IID_IFont, late-bound by
// its members Name, Size, Bold, Italic, Underline, Strikethrough, Weight
// and Charset.
#pragma once

#include "platform/com/Automation.h"
#include "platform/com/Dispatch.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFont;

namespace dz::forms {

inline const dz::com::Guid IID_IFont = dz::com::Guid::fromString("{BEF6E002-A874-101A-8BBA-00AA00300CAB}");
inline const dz::com::Guid CLSID_StdFont = dz::com::Guid::fromString("{0BE35203-8F91-11CE-9DE3-00AA004BB851}");

struct FontDesc {
    std::string name = "MS Sans Serif";
    double size = 8.25;      // points, kept to 1/10000
    std::int16_t weight = 400;
    std::int16_t charset = 0;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

class IFont {
public:
    virtual FontDesc Description() const noexcept = 0;
    virtual void SetDescription(const FontDesc& d) noexcept = 0;
    // A new font object with the same description (its first reference).
    virtual dz::com::DispatchRef Clone() noexcept = 0;
    // Calls onChanged after every change of the description; the cookie
    // ends the subscription.
    virtual int Advise(std::function<void()> onChanged) noexcept = 0;
    virtual void Unadvise(int cookie) noexcept = 0;
    // The saved bytes (without the class identity).
    virtual std::vector<std::uint8_t> Save() const noexcept = 0;

protected:
    ~IFont() = default;
};

// A new font object.
dz::com::DispatchRef createFont(const FontDesc& d);
// The font interface of an object, or null when it is none (or Nothing).
IFont* fontOf(const dz::com::DispatchRef& object);
// The description saved at bytes[at]; nullopt when the bytes end first or
// are no saved font. *used is what it took.
std::optional<FontDesc> loadFont(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t* used);
std::vector<std::uint8_t> saveFont(const FontDesc& d);

QFont toQFont(const FontDesc& d);
FontDesc fromQFont(const QFont& f);

} // namespace dz::forms
