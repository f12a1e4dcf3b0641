/*
 * Holds a control's saved properties in a map whose names compare by their upper-case form, so
 * "Caption" and "CAPTION" are one entry. A control writes each value together with its default,
 * and values equal to that default are dropped; reading hands back the default the reader passes
 * when there is no entry. toText turns the map into one line per value and fromText builds a bag
 * from such lines, using the type number in each line to restore the kind of value.
 */
#include "platform/forms/Control.h"

#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"

#include <charconv>

namespace dz::forms {

using dz::com::Variant;

namespace {
// Numbers compare by value whatever their types, so an integer 1 equals a double 1.0, and Empty
// equals "". WriteProperty relies on this to recognise a default written in another type.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isNumericKind() && b.isNumericKind()) return a.toDouble() == b.toDouble();
    if (a.isString() && b.isString()) return a.toString() == b.toString();
    if (a.isEmpty() && b.isString()) return b.toString().empty();
    if (b.isEmpty() && a.isString()) return a.toString().empty();
    return a == b;
}

// Line breaks must not survive in a value, because fromText cuts the text at every LF. The
// backslash is doubled so that a real "\n" typed by a user is not read back as a line feed.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

// ---- PropertyBag
bool PropertyBag::Less::operator()(const std::string& a, const std::string& b) const { return dz::rt::UCase(a) < dz::rt::UCase(b); }

Variant PropertyBag::ReadProperty(std::string_view name, const Variant& defaultValue) const {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? defaultValue : it->second;
}

// A value equal to its default also removes an earlier entry, so a reader must pass the same
// default to get the value back.
void PropertyBag::WriteProperty(std::string_view name, const Variant& value, const Variant& defaultValue) {
    if (sameValue(value, defaultValue)) values_.erase(std::string(name));
    else values_[std::string(name)] = value;
}

bool PropertyBag::contains(std::string_view name) const { return values_.count(std::string(name)) != 0; }

std::vector<std::string> PropertyBag::names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : values_) out.push_back(k);
    return out;
}

std::string PropertyBag::toText() const {
    std::string out;
    for (const auto& [name, value] : values_) {
        std::uint16_t vt = value.valueType();
        std::string text;
        if (value.isString()) {
            text = escape(value.toString());
        } else if (vt == dz::com::VT_BOOL) {
            text = value.toBool() ? "-1" : "0";
        } else if (value.isNumericKind()) {
            // Shortest text that reads back to the same number, with a "."
            // whatever the user's locale.
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, value.toDouble());
            text.assign(buf, res.ptr);
        } else {
            continue; // objects and arrays are not kept
        }
        out += name + "=" + std::to_string(vt) + ":" + text + "\n";
    }
    return out;
}

PropertyBag PropertyBag::fromText(std::string_view text) {
    PropertyBag bag;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The first "=" ends the name and the first colon after it ends the type, so the value may
        // hold both characters. "Width=5:12.5" gives "Width", "5" and "12.5".
        size_t eq = line.find('='), colon = line.find(':', eq == std::string_view::npos ? 0 : eq);
        if (eq == std::string_view::npos || colon == std::string_view::npos || eq == 0) continue;
        std::string name(line.substr(0, eq));
        std::string vtText(line.substr(eq + 1, colon - eq - 1));
        std::string value(line.substr(colon + 1));
        try {
            std::uint16_t vt = 0;
            auto res = std::from_chars(vtText.data(), vtText.data() + vtText.size(), vt);
            if (res.ec != std::errc() || res.ptr != vtText.data() + vtText.size()) continue;
            if (vt == dz::com::VT_BSTR) bag.values_[name] = Variant(unescape(value));
            else if (vt == dz::com::VT_BOOL) bag.values_[name] = Variant(value != "0");
            // Numbers are read as the runtime reads them, "." whatever the
            // locale; a text that is no number raises 13 and is skipped.
            else bag.values_[name] = Variant(dz::rt::CDbl(value)).changeType(vt);
        } catch (...) {
            // A damaged line is skipped; the control takes its default.
        }
    }
    return bag;
}

} // namespace dz::forms
