// A read-only XML document queried with XPath, for small documents fetched from the web.
//
//   XmlDocument doc = XmlDocument::Parse(request->text());
//   if (doc.ok()) url = doc.SelectText("/AccountURL/URL");
//
// Contract:
// - Parsing never fetches or expands anything outside the text: no external entities, no
//   document type processing. Character references and the five predefined entities are
//   decoded.
// - A "text" is the XPath string value: the concatenated text of an element and its
//   descendants, as written (surrounding whitespace kept), or an attribute's value.
// - Queries never throw: an expression that is not valid XPath is logged once per call as a
//   warning and answers "" (or nothing).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sable {

class XmlDocument {
public:
    // An empty document: not ok, every query answers "".
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    // Parses `text` (UTF-8, or any encoding its byte-order mark or declaration names). Never
    // throws; a fault is described by ok(), error() and errorOffset().
    static XmlDocument Parse(std::string_view text);

    bool ok() const { return ok_; }
    // What was wrong and where, e.g. "XML error at byte 17 (line 2, column 5): Start-end tags
    // mismatch"; "" when ok.
    const std::string& error() const { return error_; }
    // 0-based byte offset of the fault in the text as it was given, whatever its encoding, and
    // always inside it (a text that ends too early is faulted at its last byte); 0 when ok.
    std::size_t errorOffset() const { return errorOffset_; }

    // The text of the first node, in document order, that `xpath` selects; for an expression
    // that yields a string, number or boolean, that value as text. "" when nothing matches,
    // the document is not ok, or the expression is invalid.
    std::string SelectText(std::string_view xpath) const;
    // The texts of every node `xpath` selects, in document order; empty as SelectText is "".
    std::vector<std::string> SelectAll(std::string_view xpath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
    std::size_t errorOffset_ = 0;
};

}  // namespace sable
