/*
 * Keeps a font as a plain description and converts it between a shared automation object, a byte
 * record and a QFont. The object is the live form: its setters alter the description and then call
 * the subscribers, while reads hand out copies. saveFont and loadFont must agree byte for byte.
 * The charset survives saving but has no place in the QFont conversions.
 */
#include "platform/forms/Font.h"

#include "platform/runtime/Win1252.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <map>

namespace dz::forms {

using dz::com::Variant;

namespace {

class FontObject final : public dz::com::Automation<FontObject>, public IFont {
public:
    explicit FontObject(FontDesc d) : d_(std::move(d)) {}

    dz::com::HRESULT QueryInterface(const dz::com::Guid& iid, void** out) noexcept override {
        // IFont has no reference counting of its own, so the reference added here must be released
        // through the object, as fontOf() does.
        if (out && iid == IID_IFont) {
            AddRef();
            *out = static_cast<IFont*>(this);
            return dz::com::S_OK;
        }
        return Automation::QueryInterface(iid, out);
    }

    FontDesc Description() const noexcept override { return d_; }
    // Subscribers are told even when d equals the present description. This is noexcept, so a
    // subscriber that throws here ends the program.
    void SetDescription(const FontDesc& d) noexcept override {
        d_ = d;
        changed();
    }
    // The copy starts without subscribers. A failure gives an empty reference.
    dz::com::DispatchRef Clone() noexcept override {
        try {
            return createFont(d_);
        } catch (...) {
            return {};
        }
    }
    int Advise(std::function<void()> onChanged) noexcept override {
        try {
            // Cookies count up from 1 and are not reused, which leaves 0 free to mean failure.
            sinks_[++lastCookie_] = std::move(onChanged);
            return lastCookie_;
        } catch (...) {
            return 0;
        }
    }
    void Unadvise(int cookie) noexcept override { sinks_.erase(cookie); }
    std::vector<std::uint8_t> Save() const noexcept override {
        try {
            return saveFont(d_);
        } catch (...) {
            return {};
        }
    }

    std::string Name() { return d_.name; }
    void setName(std::string s) { d_.name = std::move(s), changed(); }
    double Size() { return d_.size; }
    void setSize(double v) {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(v > 0 && v < 100000)) throw dz::com::Error(380, "StdFont", "Invalid property value");
        // Rounds to the precision the saved form keeps: 9.00004 becomes 90000 / 10000 = 9.
        d_.size = std::round(v * 10000) / 10000, changed();
    }
    // Bold is derived from the weight, not stored. Setting it overwrites the exact weight: a 900
    // font set to bold becomes 700.
    bool Bold() { return d_.weight >= 600; }
    void setBold(bool on) { d_.weight = on ? 700 : 400, changed(); }
    bool Italic() { return d_.italic; }
    void setItalic(bool on) { d_.italic = on, changed(); }
    bool Underline() { return d_.underline; }
    void setUnderline(bool on) { d_.underline = on, changed(); }
    bool Strikethrough() { return d_.strikethrough; }
    void setStrikethrough(bool on) { d_.strikethrough = on, changed(); }
    std::int16_t Weight() { return d_.weight; }
    void setWeight(std::int16_t w) { d_.weight = w, changed(); }
    std::int16_t Charset() { return d_.charset; }
    void setCharset(std::int16_t c) { d_.charset = c, changed(); }

    static const dz::com::ClassMembers<FontObject>& members() {
        using F = FontObject;
        static const auto m = dz::com::ClassMembers<F>("StdFont", "StdFont")
            .interfaces({IID_IFont})
            .getter("Name", 0, &F::Name).letter("Name", 0, &F::setName)
            .getter("Size", 2, &F::Size).letter("Size", 2, &F::setSize)
            .getter("Bold", 3, &F::Bold).letter("Bold", 3, &F::setBold)
            .getter("Italic", 4, &F::Italic).letter("Italic", 4, &F::setItalic)
            .getter("Underline", 5, &F::Underline).letter("Underline", 5, &F::setUnderline)
            .getter("Strikethrough", 6, &F::Strikethrough).letter("Strikethrough", 6, &F::setStrikethrough)
            .getter("Weight", 7, &F::Weight).letter("Weight", 7, &F::setWeight)
            .getter("Charset", 8, &F::Charset).letter("Charset", 8, &F::setCharset);
        return m;
    }

private:
    void changed() {
        // A subscriber may unsubscribe itself while it is told.
        std::vector<std::function<void()>> calls;
        // Works on copies because an Unadvise() during the calls would upset a walk over sinks_. A
        // subscriber removed by an earlier one in the same round is therefore still called once
        // more.
        for (auto& [cookie, f] : sinks_) calls.push_back(f);
        for (auto& f : calls)
            if (f) f();
    }
    FontDesc d_;
    std::map<int, std::function<void()>> sinks_;
    int lastCookie_ = 0;
};

// Low byte first: 700 (0x02BC) is written as BC 02.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

dz::com::DispatchRef createFont(const FontDesc& d) { return dz::com::makeObject<FontObject>(d); }

// The pointer is borrowed: it is valid while the caller holds object, and must not be released.
IFont* fontOf(const dz::com::DispatchRef& object) {
    if (!object) return nullptr;
    void* p = nullptr;
    if (dz::com::FAILED(object->QueryInterface(IID_IFont, &p)) || !p) return nullptr;
    object->Release(); // the caller's reference keeps it alive
    return static_cast<IFont*>(p);
}

// Saved form: version 1, charset (16 bits), flags (2 italic, 4 underline,
// 8 strikethrough), weight (16 bits), size in 1/10000 points (32 bits),
// then the name as a length byte and its ANSI characters.
std::vector<std::uint8_t> saveFont(const FontDesc& d) {
    std::vector<std::uint8_t> b;
    b.push_back(1);
    put16(b, static_cast<std::uint16_t>(d.charset));
    b.push_back(static_cast<std::uint8_t>((d.italic ? 2 : 0) | (d.underline ? 4 : 0) | (d.strikethrough ? 8 : 0)));
    put16(b, static_cast<std::uint16_t>(d.weight));
    // 8.25 points become 82500 (0x00014244), written low byte first as 44 42 01 00.
    const auto size = static_cast<std::uint32_t>(std::llround(d.size * 10000));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    std::string name = dz::rt::toWin1252(d.name);
    // The length has one byte, so a longer name is cut to 255 characters.
    if (name.size() > 255) name.resize(255);
    b.push_back(static_cast<std::uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

std::optional<FontDesc> loadFont(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t* used) {
    // The fixed part takes 1 + 2 + 1 + 2 + 4 + 1 = 11 bytes. at is checked first because the
    // unsigned subtraction would wrap around if it lay past the end.
    if (at > bytes.size() || bytes.size() - at < 11) return std::nullopt;
    const std::uint8_t* p = bytes.data() + at;
    if (p[0] != 1) return std::nullopt;
    FontDesc d;
    d.charset = static_cast<std::int16_t>(p[1] | (p[2] << 8));
    d.italic = p[3] & 2;
    d.underline = p[3] & 4;
    d.strikethrough = p[3] & 8;
    d.weight = static_cast<std::int16_t>(p[4] | (p[5] << 8));
    // The top byte is widened to unsigned before the shift, so a high bit does not land in the
    // sign of an int.
    const std::uint32_t size = p[6] | (p[7] << 8) | (p[8] << 16) | (std::uint32_t(p[9]) << 24);
    d.size = size / 10000.0;
    const std::size_t n = p[10];
    // The stored length is checked against what is left before the name is read.
    if (bytes.size() - at - 11 < n) return std::nullopt;
    d.name = dz::rt::fromWin1252(std::string(reinterpret_cast<const char*>(p + 11), n));
    // Counted from at, so a following record starts at at + *used. Left untouched on failure.
    if (used) *used = 11 + n;
    return d;
}

QFont toQFont(const FontDesc& d) {
    QFont f(QString::fromStdString(d.name));
    // QFont refuses sizes of 0 or less, so such a description keeps Qt's default size.
    if (d.size > 0) f.setPointSizeF(d.size);
    f.setWeight(static_cast<QFont::Weight>(std::clamp<int>(d.weight, 1, 1000)));
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    f.setStrikeOut(d.strikethrough);
    return f;
}

FontDesc fromQFont(const QFont& f) {
    FontDesc d;
    d.name = f.family().toStdString();
    // pointSizeF() is -1 for a font sized in pixels; the default size of FontDesc stands in then.
    d.size = f.pointSizeF() > 0 ? f.pointSizeF() : 8.25;
    d.weight = static_cast<std::int16_t>(f.weight());
    d.italic = f.italic();
    d.underline = f.underline();
    d.strikethrough = f.strikeOut();
    return d;
}

} // namespace dz::forms
