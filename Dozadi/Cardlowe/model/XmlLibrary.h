// The editor's own small XML: elements, attributes in single or double quotes,
// nested elements and plain text, indented on output. No declarations,
// comments, processing instructions, character references or entities: text
// and attribute values pass through exactly as they stand, both ways.
//
// cXMLStream  a character stream over a file's bytes or over a text
// cXMLAttr    one attribute, or (without a name) one run of text
// cXMLTag     one element with its attributes and children
//
// Characters are UTF-8 in memory; a file stream holds one Windows-1252 byte a
// character. Parse failures raise dz::com::Error (source "cXMLTag" or
// "cXMLAttr").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cardlowe {

class cXMLStream {
public:
    cXMLStream();

    // A text stream (no file): tabs, carriage returns and line feeds of the
    // input become blanks.
    void OpenStream(std::string_view inputString) { OpenText(inputString); }
    void OpenText(std::string_view inputString);
    // A file stream over the file's bytes (Windows-1252), read as they stand.
    void OpenFile(std::string_view fileBytes);
    // A file stream that collects what is written, for the caller to store.
    void CreateFile();

    void PushBack(std::string_view toPush);
    void PushBackRead() { PushBack(lastRead_); }
    // One character (an empty text at the end of the input).
    std::string ReadStream(bool skipWhitespace);
    void WriteStream(std::string_view toWrite);
    bool AtEOF() const;
    // The token up to the first blank, "/", ">", "<", quotation mark, "'" or "=".
    std::string GetToken();

    // Text stream: the unread input when reading, everything written when
    // writing. File stream: everything written so far (UTF-8).
    std::string OutputString() const;
    // What a file stream wrote, as the file's Windows-1252 bytes.
    std::string FileBytes() const;
    const std::string& LastWritten() const { return lastWritten_; }
    const std::string& LastRead() const { return lastRead_; }

    bool ForceLcaseWhenParsing = false;

    static bool IsWhitespace(std::string_view text);

private:
    bool file_ = false;
    std::string input_;     // unread input from inputPos_ on (UTF-8)
    std::size_t inputPos_ = 0;
    std::string pushBack_;  // characters given back, read before the rest of the input
    std::string written_;
    std::string lastRead_;
    std::string lastWritten_;

    std::string takeInputChar();
    std::string takePushBackChar();
};

class cXMLAttr {
public:
    std::string Name;
    std::string Value;

    std::string ToString(int indent = 0) const;
    void Parse(cXMLStream& stream);
};

class cXMLTag {
public:
    // Elements nested deeper than this are refused when parsing, so that a
    // hostile text cannot exhaust the stack.
    static constexpr int kMaxDepth = 64;

    std::string TagName;
    std::int16_t Indent = 0;
    bool BlockFormat = false;
    bool NewlineAfter = false;

    cXMLTag() = default;
    explicit cXMLTag(std::string name) : TagName(std::move(name)) {}

    void OutputToStream(cXMLStream& stream) const;
    std::string ToString() const;
    cXMLTag& Append(std::unique_ptr<cXMLTag> newTag);
    void AppendString(std::string_view text);
    void SetAttribute(std::string_view name, std::string_view value);
    // The first child element of that name (any case), or null.
    const cXMLTag* GetChild(std::string_view name) const;
    std::string GetAttribute(std::string_view name, std::string_view defaultValue) const;
    int GetNumericAttribute(std::string_view name, int defaultValue) const;
    void Parse(cXMLStream& stream);
    std::vector<const cXMLTag*> ChildTags() const;
    // The text runs in order, joined with single blanks.
    std::string GetStringValue() const;

    const std::vector<cXMLAttr>& Attributes() const { return attributes_; }
    std::size_t ChildCount() const { return children_.size(); }

private:
    using Child = std::variant<std::unique_ptr<cXMLTag>, cXMLAttr>;
    std::vector<cXMLAttr> attributes_;
    // Position of each attribute by its lower-cased name, so that an element
    // with very many attributes is still read in linear time.
    std::map<std::string, std::size_t, std::less<>> attributeIndex_;
    std::vector<Child> children_;

    void parseAt(cXMLStream& stream, int depth);
    std::string AttributesText() const;
    static std::string ReadAheadText(cXMLStream& stream);
    const cXMLAttr* findAttribute(std::string_view name) const;
};

} // namespace cardlowe
