/*
 * Turns JSON text into a DataFile and gives checked access to its values through DataView,
 * reporting faults as DataError. ReadDataFile loads the bytes and passes them to ParseDataFile,
 * where PlacingSax builds the document and remembers the offset of a fault, later converted to a
 * line and column. After that, a DataView steps through the document, extending its JSON pointer
 * with each member or element, so a failed check can name its place. Views only point into the
 * DataFile, so it must outlive them and stay where it is.
 */
#include "platform/services/data_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace sable {
namespace {

// A slash separates pointer steps, so one inside a key must be escaped, and so must the escape
// sign itself: "a/b" becomes "a~1b" and "m~n" becomes "m~0n". Going through the key once keeps the
// added tildes from being escaped again.
std::string EscapePointerToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string PlaceText(std::string_view pointer) {
    return pointer.empty() ? std::string("the document root") : std::string(pointer);
}

// nlohmann's message carries its own id and position ("[json.exception.parse_error.101] parse
// error at line 1, column 2: syntax error ..."); keep only the description, since we place the
// fault ourselves.
std::string ParseErrorDescription(const std::string& what) {
    // The id spells parse_error with an underscore, so this finds the text after it. The next ": "
    // ends the position, leaving "syntax error ...".
    const std::size_t head = what.find("parse error");
    if (head != std::string::npos) {
        const std::size_t colon = what.find(": ", head);
        if (colon != std::string::npos) return what.substr(colon + 2);
    }
    // Other errors have no position, so just the bracketed id is cut:
    // "[json.exception.out_of_range.406] number overflow ..." becomes "number overflow ...".
    if (what.starts_with("[json.exception.")) {
        const std::size_t close = what.find("] ");
        if (close != std::string::npos) return what.substr(close + 2);
    }
    return what;
}

// Builds the document as the library's own parser does, but keeps where a fault happened
// instead of throwing: a number too big for a double (1e400) is refused by the library with an
// out_of_range error that carries no position of its own.
struct PlacingSax {
    using Json = nlohmann::json;
    // The false turns off the builder's own exceptions; faults found while parsing arrive in
    // parse_error below instead.
    explicit PlacingSax(Json& root) : dom(root, false) {}

    bool null() { return dom.null(); }
    bool boolean(bool v) { return dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return dom.number_float(v, s);
    }
    bool string(Json::string_t& v) { return dom.string(v); }
    bool binary(Json::binary_t& v) { return dom.binary(v); }
    bool start_object(std::size_t n) { return dom.start_object(n); }
    bool key(Json::string_t& v) { return dom.key(v); }
    bool end_object() { return dom.end_object(); }
    bool start_array(std::size_t n) { return dom.start_array(n); }
    bool end_array() { return dom.end_array(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        failed = true;
        // `position` counts the characters read: for a syntax fault the last one is the culprit;
        // a value refused after it was read (a number out of range) is placed at its start.
        const bool syntax = dynamic_cast<const Json::parse_error*>(&e) != nullptr;
        const std::size_t back = syntax ? 1 : token.size();
        // In "[1e400]" the number is refused after 6 characters; taking off its 5 gives offset 1,
        // where it starts. In "{]" the bracket is the second character read, so 2 - 1 gives offset
        // 1. The comparison keeps the unsigned subtraction from wrapping.
        offset = position >= back ? position - back : 0;
        message = ParseErrorDescription(e.what());
        // Returning false stops the parser at the first fault, so offset and message are not
        // overwritten by a later one.
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom;
    bool failed = false;
    std::size_t offset = 0;
    std::string message;
};

}  // namespace

TextPosition OffsetToLineColumn(std::string_view text, std::size_t offset) {
    TextPosition pos;
    const std::size_t end = offset < text.size() ? offset : text.size();
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            pos.column = 1;
        } else {
            ++pos.column;
        }
    }
    return pos;
}

DataError::DataError(std::filesystem::path path, TextPosition position, std::string message)
    : std::runtime_error(path.string() + ":" + std::to_string(position.line) + ":" +
                         std::to_string(position.column) + ": " + message),
      path_(std::move(path)),
      position_(position),
      message_(std::move(message)) {}

// An empty pointer is still stored, so pointer() holds "" for a fault at the root and nullopt for
// faults without a pointer.
DataError::DataError(std::filesystem::path path, std::string pointer, std::string message)
    : std::runtime_error(path.string() + ": at " + PlaceText(pointer) + ": " + message),
      path_(std::move(path)),
      pointer_(std::move(pointer)),
      message_(std::move(message)) {}

DataError::DataError(std::filesystem::path path, std::string message)
    : std::runtime_error(path.string() + ": " + message),
      path_(std::move(path)),
      message_(std::move(message)) {}

DataFile ReadDataFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Some systems let a folder be opened as a stream, so it is refused up front. With the error
    // code, a missing path gives false instead of throwing and is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) throw DataError(path, "is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path, std::string("cannot be read: ") + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw DataError(path, "cannot be read: read failed");
    return ParseDataFile(path, buffer.str());
}

DataFile ParseDataFile(const std::filesystem::path& path, std::string_view text) {
    DataFile file{path, {}};
    PlacingSax sax(file.root);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const nlohmann::json::exception& e) {
        // Whatever else the library refuses still names the file.
        throw DataError(path, ParseErrorDescription(e.what()));
    }
    if (!parsed || sax.failed)
        throw DataError(path, OffsetToLineColumn(text, sax.offset),
                        sax.message.empty() ? "is not valid JSON" : sax.message);
    return file;
}

std::string DescribeJsonType(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "an integer";
        case nlohmann::json::value_t::number_float:
            return "a fractional number";
        case nlohmann::json::value_t::binary:
            return "binary data";
        case nlohmann::json::value_t::discarded:
            break;
    }
    return "an unknown value";
}

// The checks below end here. It never returns, which is why functions such as Required and AsInt
// can finish with it and need no return value.
void DataView::Fail(std::string message) const {
    throw DataError(file_->path, pointer_, message);
}

void DataView::ExpectObject() const {
    if (!value_->is_object()) Fail("expected an object, found " + DescribeJsonType(*value_));
}

void DataView::ExpectArray() const {
    if (!value_->is_array()) Fail("expected an array, found " + DescribeJsonType(*value_));
}

DataView DataView::Required(std::string_view key) const {
    if (auto member = Optional(key)) return *member;
    // A missing member has no pointer of its own, so the fault is placed at the object that lacks
    // it.
    Fail("required field \"" + std::string(key) + "\" is missing");
}

std::optional<DataView> DataView::Optional(std::string_view key) const {
    // Without this check, find on a value that is not an object would return end(), and a wrong
    // type would pass for a missing member.
    ExpectObject();
    const auto it = value_->find(key);
    if (it == value_->end()) return std::nullopt;
    // A member whose value is null counts as present; the As functions then refuse it by type.
    return DataView(file_, &*it, pointer_ + "/" + EscapePointerToken(key));
}

DataView DataView::At(std::size_t index) const {
    ExpectArray();
    // The const operator[] does not check bounds, so this must come first. Asking for index 3 of 3
    // elements fails at the array's own pointer with "expected at least 4 elements, found 3".
    if (index >= value_->size())
        Fail("expected at least " + std::to_string(index + 1) + " elements, found " +
             std::to_string(value_->size()));
    return DataView(file_, &(*value_)[index], pointer_ + "/" + std::to_string(index));
}

// The library's size() also answers for other types, such as 1 for a string, so the type is
// checked first.
std::size_t DataView::Size() const {
    ExpectArray();
    return value_->size();
}

std::string DataView::AsString() const {
    if (!value_->is_string()) Fail("expected a string, found " + DescribeJsonType(*value_));
    return value_->get<std::string>();
}

int DataView::AsInt() const {
    // Must come before the signed test, because is_number_integer is true for unsigned values too.
    // Read as signed, 18446744073709551615 would turn into -1 and pass the range check.
    if (value_->is_number_unsigned()) {
        const auto v = value_->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            Fail("integer " + std::to_string(v) + " is out of range");
        return static_cast<int>(v);
    }
    if (value_->is_number_integer()) {
        const auto v = value_->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            Fail("integer " + std::to_string(v) + " is out of range");
        return static_cast<int>(v);
    }
    // Reached by floating-point values as well: 3.0 is refused even though it has no fraction.
    Fail("expected an integer, found " + DescribeJsonType(*value_));
}

// Integers are accepted too and converted; beyond 2^53 they may be rounded.
double DataView::AsNumber() const {
    if (!value_->is_number()) Fail("expected a number, found " + DescribeJsonType(*value_));
    return value_->get<double>();
}

bool DataView::AsBool() const {
    if (!value_->is_boolean()) Fail("expected a boolean, found " + DescribeJsonType(*value_));
    return value_->get<bool>();
}

std::vector<std::string> DataView::AsStringArray() const {
    std::vector<std::string> out;
    // Size() refuses a value that is not an array before the loop uses the library's size()
    // directly.
    out.reserve(Size());
    for (std::size_t i = 0; i < value_->size(); ++i)
        out.push_back(At(i).AsString());
    return out;
}

std::vector<int> DataView::AsIntArray() const {
    std::vector<int> out;
    out.reserve(Size());
    // At(i) gives each element its own pointer, so a string at index 2 of "/reward" is reported at
    // "/reward/2". The first wrong element ends the call, and no partial list is returned.
    for (std::size_t i = 0; i < value_->size(); ++i)
        out.push_back(At(i).AsInt());
    return out;
}

}  // namespace sable
