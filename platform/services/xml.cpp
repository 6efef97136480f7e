#include "platform/services/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "platform/services/data_file.h"
#include "platform/core/log.h"

namespace sable {

struct XmlDocument::Impl {
    pugi::xml_document document;
};

namespace {

// The XPath string value of an element or the document: its descendant text, in order.
// Walked without recursion so a deeply nested document cannot exhaust the stack.
std::string DescendantText(pugi::xml_node root) {
    std::string text;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root) break;
        node = node.next_sibling();
    }
    return text;
}

std::string StringValue(const pugi::xpath_node& selected) {
    if (selected.attribute()) return selected.attribute().value();
    const pugi::xml_node node = selected.node();
    switch (node.type()) {
        case pugi::node_element:
        case pugi::node_document:
            return DescendantText(node);
        case pugi::node_null:
        case pugi::node_declaration:
        case pugi::node_doctype:
            return "";
        default:
            return node.value();
    }
}

// The compiled expression, or nullopt (with a warning) when it is not valid XPath.
std::optional<pugi::xpath_query> Compile(std::string_view xpath) {
    const std::string text(xpath);
    std::string problem;
    if (text.find('\0') != std::string::npos) {
        problem = "it contains a NUL character";
    } else {
        try {
            pugi::xpath_query query(text.c_str());
            if (query) return std::optional<pugi::xpath_query>(std::move(query));
            problem = query.result().description();
        } catch (const pugi::xpath_exception& e) {
            problem = std::string(e.result().description()) + " at offset " +
                      std::to_string(e.result().offset);
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    Log::Warning("XML: invalid XPath expression '" + text + "': " + problem);
    return std::nullopt;
}

// Bytes one code point takes in UTF-8.
std::size_t Utf8Length(std::uint32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// pugixml places a fault in the UTF-8 buffer it converted the input to; this is the offset of
// the same character in the input as it was given (UTF-16, UTF-32 or Latin-1).
std::size_t OriginalOffset(std::string_view text, std::size_t converted,
                           pugi::xml_encoding encoding) {
    std::size_t unit = 0;
    bool big = false;
    switch (encoding) {
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be:
            unit = 2;
            big = encoding == pugi::encoding_utf16_be;
            break;
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
            unit = 4;
            big = encoding == pugi::encoding_utf32_be;
            break;
        case pugi::encoding_latin1:
            unit = 1;
            break;
        default:
            return converted;  // read as UTF-8: the offsets are the input's own
    }
    const auto at = [&](std::size_t i) -> std::uint32_t {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < unit; ++b) {
            const auto byte = static_cast<unsigned char>(text[i + (big ? b : unit - 1 - b)]);
            value = value << 8 | byte;
        }
        return value;
    };
    std::size_t pos = 0, counted = 0;
    while (pos + unit <= text.size()) {
        std::uint32_t codePoint = at(pos);
        std::size_t units = 1;
        if (unit == 2 && codePoint >= 0xD800 && codePoint < 0xDC00 && pos + 4 <= text.size()) {
            units = 2;  // a surrogate pair: one code point of four UTF-8 bytes
            codePoint = 0x10000;
        }
        const std::size_t length = Utf8Length(codePoint);
        if (counted + length > converted) break;
        counted += length;
        pos += units * unit;
    }
    return pos;
}

void WarnEvaluation(std::string_view xpath, const std::exception& e) {
    Log::Warning("XML: XPath expression '" + std::string(xpath) + "' failed: " + e.what());
}

}  // namespace

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text) {
    XmlDocument doc;
    doc.impl_ = std::make_unique<Impl>();
    // parse_default leaves the document type declaration unread, so no entity it declares is
    // ever defined, let alone expanded or fetched. Keep it that way.
    const pugi::xml_parse_result result =
        doc.impl_->document.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (result) {
        doc.ok_ = true;
        return doc;
    }
    std::size_t offset = OriginalOffset(
        text, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset)),
        result.encoding);
    // A text that ends too early is faulted at its last byte, never past it.
    if (!text.empty()) offset = std::min(offset, text.size() - 1);
    const TextPosition at = OffsetToLineColumn(text, offset);
    doc.errorOffset_ = offset;
    doc.error_ = "XML error at byte " + std::to_string(offset) + " (line " +
                 std::to_string(at.line) + ", column " + std::to_string(at.column) +
                 "): " + result.description();
    doc.impl_->document.reset();
    return doc;
}

std::string XmlDocument::SelectText(std::string_view xpath) const {
    if (!ok_) return "";
    const std::optional<pugi::xpath_query> query = Compile(xpath);
    if (!query) return "";
    try {
        if (query->return_type() != pugi::xpath_type_node_set)
            return query->evaluate_string(impl_->document);
        const pugi::xpath_node_set nodes = query->evaluate_node_set(impl_->document);
        return nodes.empty() ? "" : StringValue(nodes.first());
    } catch (const std::exception& e) {
        WarnEvaluation(xpath, e);
        return "";
    }
}

std::vector<std::string> XmlDocument::SelectAll(std::string_view xpath) const {
    std::vector<std::string> texts;
    if (!ok_) return texts;
    const std::optional<pugi::xpath_query> query = Compile(xpath);
    if (!query) return texts;
    try {
        if (query->return_type() != pugi::xpath_type_node_set) {
            texts.push_back(query->evaluate_string(impl_->document));
            return texts;
        }
        pugi::xpath_node_set nodes = query->evaluate_node_set(impl_->document);
        nodes.sort();
        texts.reserve(nodes.size());
        for (const pugi::xpath_node& node : nodes)
            texts.push_back(StringValue(node));
    } catch (const std::exception& e) {
        WarnEvaluation(xpath, e);
        texts.clear();
    }
    return texts;
}

}  // namespace sable
