/*
 * Reads a small XML dialect into a tree of elements and writes such a tree back as text. A stream
 * opened over a text or over file bytes hands out one character at a time, serving characters that
 * were given back before the rest of the input. The parser leans on this: it reads a character to
 * decide what comes next, gives it back, and lets the attribute or child element that owns it read
 * it again. Child elements are parsed by recursion on the same stream. Output gathers in a
 * separate buffer, so writing does not move the read position.
 */
#include "Cardlowe/model/XmlLibrary.h"

#include "Cardlowe/model/Internal.h"
#include "platform/base/Error.h"
#include "platform/runtime/Win1252.h"

namespace cardlowe {

namespace {

constexpr const char* kTagSource = "cXMLTag";
constexpr const char* kAttrSource = "cXMLAttr";

// Length of the UTF-8 character that starts at s[pos]; a malformed lead byte
// or a cut sequence counts as one character of one byte.
std::size_t charLength(std::string_view s, std::size_t pos) {
    // pos must lie inside s. The bytes C3 A9 count as 2, while C3 as the last byte counts as 1.
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t n = 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) n = 3;
    else if (b >= 0xF0 && b <= 0xF4) n = 4;
    // Tested before the loop so that s[pos + i] stays in range.
    if (pos + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
    return n;
}

bool isWhitespaceChar(std::string_view c) {
    return c.size() == 1 && (c[0] == ' ' || c[0] == '\t' || c[0] == '\r' || c[0] == '\n');
}

bool endsToken(std::string_view c) {
    return c.size() == 1 && (c[0] == ' ' || c[0] == '/' || c[0] == '>' || c[0] == '<' || c[0] == '"' ||
                             c[0] == '\'' || c[0] == '=');
}

} // namespace

// ---- cXMLStream ----

cXMLStream::cXMLStream() { OpenText(""); }

void cXMLStream::OpenText(std::string_view inputString) {
    file_ = false;
    input_.assign(inputString);
    // Replaced one for one, so a carriage return and line feed pair becomes two blanks.
    for (char& c : input_)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    inputPos_ = 0;
    pushBack_.clear();
    written_.clear();
    lastWritten_.clear();
}

void cXMLStream::OpenFile(std::string_view fileBytes) {
    file_ = true;
    // Converted once here, so that all reading works on UTF-8 in both modes; FileBytes converts
    // the other way.
    input_ = dz::rt::fromWin1252(fileBytes);
    inputPos_ = 0;
    pushBack_.clear();
    written_.clear();
    lastWritten_.clear();
}

void cXMLStream::CreateFile() { OpenFile(""); }

// Inserted at the front, so what is given back last is read first. Giving back "b" and then "<"
// makes the next two reads "<" and "b".
void cXMLStream::PushBack(std::string_view toPush) { pushBack_.insert(0, toPush); }

std::string cXMLStream::takeInputChar() {
    const std::size_t n = charLength(input_, inputPos_);
    std::string c = input_.substr(inputPos_, n);
    inputPos_ += n;
    return c;
}

std::string cXMLStream::takePushBackChar() {
    // The caller makes sure that pushBack_ is not empty, because charLength looks at its first
    // byte.
    const std::size_t n = charLength(pushBack_, 0);
    std::string c = pushBack_.substr(0, n);
    pushBack_.erase(0, n);
    return c;
}

std::string cXMLStream::ReadStream(bool skipWhitespace) {
    std::string c;
    if (skipWhitespace) {
        std::size_t blanks = 0;
        while (blanks < pushBack_.size() && pushBack_[blanks] == ' ') ++blanks;
        // If blanks were all that had been given back, pushBack_ is now empty and reading goes on
        // in the input below, which skips its own whitespace.
        pushBack_.erase(0, blanks);
    }
    if (!pushBack_.empty()) {
        c = takePushBackChar();
    } else if (file_) {
        while (inputPos_ < input_.size()) {
            c = takeInputChar();
            if (skipWhitespace && isWhitespaceChar(c)) {
                // Cleared so that input ending in whitespace gives the empty end mark and not the
                // last blank skipped.
                c.clear();
                continue;
            }
            break;
        }
    } else {
        // Testing for blanks is enough here, because OpenText has already replaced tabs and line
        // breaks.
        if (skipWhitespace)
            while (inputPos_ < input_.size() && input_[inputPos_] == ' ') ++inputPos_;
        if (inputPos_ < input_.size()) c = takeInputChar();
    }
    lastRead_ = c;
    return c;
}

void cXMLStream::WriteStream(std::string_view toWrite) {
    written_.append(toWrite);
    // Holds the text of the latest call alone; OutputToStream looks at it to see whether a line
    // was just ended.
    lastWritten_.assign(toWrite);
}

bool cXMLStream::AtEOF() const {
    // The two modes differ: trailing whitespace still counts as input in a file stream, while a
    // text stream with nothing but blanks left is at its end.
    if (file_) return pushBack_.empty() && inputPos_ >= input_.size();
    for (std::size_t i = inputPos_; i < input_.size(); ++i)
        if (input_[i] != ' ') return false;
    for (char c : pushBack_)
        if (c != ' ') return false;
    return true;
}

std::string cXMLStream::GetToken() {
    std::string token;
    for (;;) {
        std::string c = ReadStream(false);
        if (c.empty()) break;
        if (endsToken(c)) {
            // The ending character stays in the stream, because callers test it next. A token is
            // empty when the very first character ends it, and leading blanks are not skipped.
            PushBack(c);
            break;
        }
        token += c;
    }
    return ForceLcaseWhenParsing ? detail::lower(token) : token;
}

std::string cXMLStream::OutputString() const {
    if (file_) return written_;
    return input_.substr(inputPos_) + written_;
}

std::string cXMLStream::FileBytes() const { return dz::rt::toWin1252(written_); }

bool cXMLStream::IsWhitespace(std::string_view text) {
    if (text.empty()) return true;
    const char c = text[0];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ---- cXMLAttr ----

std::string cXMLAttr::ToString(int indent) const {
    // A name makes it an attribute, written in double quotes whichever quotes it was read with.
    // Without one it is a text run, and only then does indent count.
    if (!Name.empty()) return Name + "=\"" + Value + "\"";
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') + Value;
}

void cXMLAttr::Parse(cXMLStream& stream) {
    Value.clear();
    Name = stream.GetToken();
    if (stream.ReadStream(true) != "=") dz::com::raise(kAttrSource, "Missing = from attribute");
    const std::string c = stream.ReadStream(true);
    // An empty c means the input ended after "=". It takes this branch so that the next read,
    // empty too, raises the missing quote error.
    if (c == "\"" || c == "'" || c.empty()) {
        for (;;) {
            const std::string ch = stream.ReadStream(false);
            if (ch.empty()) dz::com::raise(kAttrSource, "Missing close quote");
            // Only the kind of quote that opened the value closes it, so the other kind can stand
            // inside.
            if (ch == c) break;
            Value += ch;
        }
    } else {
        // An unquoted value has already lost its first character to c. For width=12 c is "1" and
        // the token adds "2".
        Value = c + stream.GetToken();
    }
}

// ---- cXMLTag ----

cXMLTag& cXMLTag::Append(std::unique_ptr<cXMLTag> newTag) {
    // Taken before the move empties newTag, which must not be null. The element itself stays where
    // it is, so the reference survives growth of children_.
    cXMLTag& ref = *newTag;
    children_.emplace_back(std::move(newTag));
    return ref;
}

void cXMLTag::AppendString(std::string_view text) {
    // An attribute without a name stands for text among the children.
    cXMLAttr run;
    run.Value.assign(text);
    children_.emplace_back(std::move(run));
}

const cXMLAttr* cXMLTag::findAttribute(std::string_view name) const {
    const auto it = attributeIndex_.find(detail::lower(name));
    // The stored positions hold because attributes are added at the end and removed only all
    // together, in parseAt. The pointer is good until the next attribute is added.
    return it == attributeIndex_.end() ? nullptr : &attributes_[it->second];
}

void cXMLTag::SetAttribute(std::string_view name, std::string_view value) {
    if (auto* found = const_cast<cXMLAttr*>(findAttribute(name))) {
        // The name is rewritten too, so the caller's capitals win. The index key is lower-cased
        // and stays right, and the attribute keeps its place in the output.
        found->Name.assign(name);
        found->Value.assign(value);
        return;
    }
    cXMLAttr a;
    a.Name.assign(name);
    a.Value.assign(value);
    // Must come before push_back, while size() is still the position the new attribute will get.
    attributeIndex_.emplace(detail::lower(name), attributes_.size());
    attributes_.push_back(std::move(a));
}

std::string cXMLTag::GetAttribute(std::string_view name, std::string_view defaultValue) const {
    const cXMLAttr* a = findAttribute(name);
    // An attribute that is present but empty gives the empty text, not the default.
    return a ? a->Value : std::string(defaultValue);
}

int cXMLTag::GetNumericAttribute(std::string_view name, int defaultValue) const {
    const cXMLAttr* a = findAttribute(name);
    if (!a) return defaultValue;
    const auto n = detail::toInt16(a->Value);
    // A value that toInt16 cannot convert gives the default, just as a missing attribute does.
    return n ? *n : defaultValue;
}

const cXMLTag* cXMLTag::GetChild(std::string_view name) const {
    for (const auto& child : children_)
        if (const auto* tag = std::get_if<std::unique_ptr<cXMLTag>>(&child))
            if (detail::iequals((*tag)->TagName, name)) return tag->get();
    return nullptr;
}

std::vector<const cXMLTag*> cXMLTag::ChildTags() const {
    // The pointers are borrowed; the elements still belong to this one.
    std::vector<const cXMLTag*> out;
    for (const auto& child : children_)
        if (const auto* tag = std::get_if<std::unique_ptr<cXMLTag>>(&child)) out.push_back(tag->get());
    return out;
}

std::string cXMLTag::GetStringValue() const {
    std::string out;
    bool first = true;
    for (const auto& child : children_)
        if (const auto* run = std::get_if<cXMLAttr>(&child)) {
            // A flag and not out.empty(), so that an empty first run is still followed by its
            // blank. Text inside child elements is not collected.
            if (!first) out += ' ';
            out += run->Value;
            first = false;
        }
    return out;
}

std::string cXMLTag::ReadAheadText(cXMLStream& stream) {
    std::string text;
    // Uses up to ten characters of the stream, which is harmless because the caller raises an
    // error with them at once.
    for (int i = 0; i < 10; ++i) {
        const std::string c = stream.ReadStream(false);
        if (c.empty()) break;
        text += c;
    }
    return text;
}

void cXMLTag::Parse(cXMLStream& stream) { parseAt(stream, 1); }

void cXMLTag::parseAt(cXMLStream& stream, int depth) {
    // Everything is reset first, so an element can be parsed again. If an error is raised later,
    // it keeps whatever was read up to then.
    TagName.clear();
    attributes_.clear();
    attributeIndex_.clear();
    children_.clear();
    Indent = 0;
    BlockFormat = false;
    NewlineAfter = false;

    // The outermost element has depth 1, so depth 64 is still read and 65 is refused.
    if (depth > kMaxDepth)
        dz::com::raise(kTagSource, "XML elements nested more than " + std::to_string(kMaxDepth) + " deep");

    std::string c = stream.ReadStream(true);
    if (c != "<") {
        // Given back so that the error text starts with the offending character.
        stream.PushBack(c);
        dz::com::raise(kTagSource, "Missing tag: " + ReadAheadText(stream));
    }
    TagName = stream.GetToken();
    if (TagName.empty()) dz::com::raise(kTagSource, "Missing tag name");

    c = stream.ReadStream(true);
    while (c != "/" && c != ">" && !c.empty()) {
        // This is the first character of the attribute's name, which attr.Parse has to read
        // itself. At the end of the input the loop stops, and the test for ">" below raises the
        // error.
        stream.PushBack(c);
        cXMLAttr attr;
        attr.Parse(stream);
        // The lookup ignores case, so Id and ID in one element are duplicates.
        if (findAttribute(attr.Name))
            dz::com::raise(kTagSource, "Duplicate attribute " + attr.Name + " in tag " + TagName);
        attributeIndex_.emplace(detail::lower(attr.Name), attributes_.size());
        attributes_.push_back(std::move(attr));
        c = stream.ReadStream(true);
    }
    if (c == "/") {
        // Whitespace is not skipped here: "/" and ">" must stand together.
        if (stream.ReadStream(false) != ">") dz::com::raise(kTagSource, "Missing > from tag " + TagName);
        return;
    }
    if (c != ">") dz::com::raise(kTagSource, "Missing > from tag " + TagName);

    for (;;) {
        // Skipping drops the blanks before a text run, and whitespace between elements makes no
        // run at all. Blanks at the end of a run are kept.
        c = stream.ReadStream(true);
        if (c.empty()) dz::com::raise(kTagSource, "Missing end tag for " + TagName);
        if (c != "<") {
            stream.PushBack(c);
            std::string run;
            for (;;) {
                const std::string ch = stream.ReadStream(false);
                if (ch.empty()) dz::com::raise(kTagSource, "Missing end tag for " + TagName);
                if (ch == "<") {
                    // Left for the outer loop, which decides whether it opens a child or the end
                    // tag.
                    stream.PushBack(ch);
                    break;
                }
                run += ch;
            }
            AppendString(run);
            continue;
        }
        const std::string c2 = stream.ReadStream(true);
        if (c2 == "/") {
            const std::string endName = stream.GetToken();
            if (!detail::iequals(endName, TagName)) dz::com::raise(kTagSource, "End tag mismatch " + TagName);
            if (stream.ReadStream(true) != ">") dz::com::raise(kTagSource, "Missing > on end tag " + TagName);
            return;
        }
        // The order matters: "<" goes back last so that it is read first, and the child then finds
        // its whole start tag.
        stream.PushBack(c2);
        stream.PushBack("<");
        auto child = std::make_unique<cXMLTag>();
        child->parseAt(stream, depth + 1);
        // Attached once it is complete; if its parsing raises, the unique_ptr frees it.
        children_.emplace_back(std::move(child));
    }
}

std::string cXMLTag::AttributesText() const {
    if (attributes_.empty()) return {};
    std::string out;
    for (const auto& a : attributes_) out += " " + a.ToString();
    return out;
}

void cXMLTag::OutputToStream(cXMLStream& stream) const {
    // An element counts as empty when it has no child elements and all its text runs are empty; it
    // is then written in the short form.
    bool empty = true;
    for (const auto& child : children_) {
        if (std::holds_alternative<std::unique_ptr<cXMLTag>>(child) || !std::get<cXMLAttr>(child).Value.empty()) {
            empty = false;
            break;
        }
    }
    // Two blanks a level, so Indent 3 gives six. Each element uses its own Indent, not one derived
    // from its parent.
    const std::string indent(static_cast<std::size_t>(Indent > 0 ? Indent * 2 : 0), ' ');
    if (empty) {
        stream.WriteStream(indent + "<" + TagName + AttributesText() + "/>");
    } else {
        stream.WriteStream(indent + "<" + TagName + AttributesText() + ">");
        if (BlockFormat) stream.WriteStream("\r\n");
        for (const auto& child : children_) {
            if (const auto* tag = std::get_if<std::unique_ptr<cXMLTag>>(&child))
                (*tag)->OutputToStream(stream);
            else
                stream.WriteStream(std::get<cXMLAttr>(child).ToString());
        }
        if (BlockFormat) {
            const std::string& last = stream.LastWritten();
            // Avoids a blank line when the last child has already ended its line. The size test
            // comes first because compare raises on a position past the end.
            if (last.size() < 2 || last.compare(last.size() - 2, 2, "\r\n") != 0) stream.WriteStream("\r\n");
            stream.WriteStream(indent);
        }
        stream.WriteStream("</" + TagName + ">");
    }
    if (BlockFormat || NewlineAfter) stream.WriteStream("\r\n");
}

std::string cXMLTag::ToString() const {
    cXMLStream stream;
    // With no input, OutputString returns just what was written.
    stream.OpenText("");
    OutputToStream(stream);
    return stream.OutputString();
}

} // namespace cardlowe
