// The engine's data-file API: reading the game's JSON data files (catalogue, levels, prices...)
// and reporting a bad file once, with its path and the exact place of the fault.
//
// A syntax fault is placed by line and column; a schema fault (missing field, wrong type, a
// list too short) by the JSON pointer of the offending element, e.g. "/missions/2/reward/3".
//
//   DataFile file = ReadDataFile(path);             // throws DataError
//   DataView missions = DataView(file).Required("missions");
//   for (std::size_t i = 0; i < missions.Size(); ++i) {
//       DataView m = missions.At(i);
//       std::string name = m.Required("name").AsString();
//   }
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sable {

// 1-based place in a text file.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// The line and column of the character at 0-based byte `offset` of `text` (columns count
// bytes). An offset at or past the end names the place just after the last character.
TextPosition OffsetToLineColumn(std::string_view text, std::size_t offset);

// A data file that cannot be used. what() reads "<path>:<line>:<column>: <message>" for syntax
// faults, "<path>: at <pointer>: <message>" for schema faults, "<path>: <message>" otherwise.
class DataError : public std::runtime_error {
public:
    // A fault at a line and column (syntax).
    DataError(std::filesystem::path path, TextPosition position, std::string message);
    // A fault at a JSON pointer ("" is the document itself).
    DataError(std::filesystem::path path, std::string pointer, std::string message);
    // A fault of the whole file (missing, unreadable).
    DataError(std::filesystem::path path, std::string message);

    const std::filesystem::path& path() const { return path_; }
    // Set for syntax faults.
    const std::optional<TextPosition>& position() const { return position_; }
    // Set for schema faults.
    const std::optional<std::string>& pointer() const { return pointer_; }
    // The fault alone, without path or place.
    const std::string& message() const { return message_; }

private:
    std::filesystem::path path_;
    std::optional<TextPosition> position_;
    std::optional<std::string> pointer_;
    std::string message_;
};

// A parsed data file and where it came from.
struct DataFile {
    std::filesystem::path path;
    nlohmann::json root;
};

// Reads and parses the JSON file at `path`. Throws DataError when it cannot be read or is not
// valid JSON (placed at the line and column where parsing failed).
DataFile ReadDataFile(const std::filesystem::path& path);
// Parses `text` as if it were the content of `path` (for embedded data and tests).
DataFile ParseDataFile(const std::filesystem::path& path, std::string_view text);

// A value inside a data file, with the JSON pointer that leads to it, so every schema check
// can name the exact element it refuses. Cheap to copy; valid while its DataFile lives.
class DataView {
public:
    explicit DataView(const DataFile& file) : file_(&file), value_(&file.root) {}

    const nlohmann::json& json() const { return *value_; }
    // RFC 6901 pointer of this value; "" for the document itself.
    const std::string& pointer() const { return pointer_; }
    const std::filesystem::path& path() const { return file_->path; }

    // The member `key` of this object; refused when this is not an object or the member is
    // missing.
    DataView Required(std::string_view key) const;
    // The member `key`, or nullopt when missing; refused when this is not an object.
    std::optional<DataView> Optional(std::string_view key) const;
    // Element `index` of this array; refused when this is not an array or it is too short.
    DataView At(std::size_t index) const;
    // Number of elements; refused when this is not an array.
    std::size_t Size() const;

    // The value as a type; refused with "expected <type>" otherwise. AsInt refuses fractions
    // and numbers outside the int range.
    std::string AsString() const;
    int AsInt() const;
    double AsNumber() const;
    bool AsBool() const;
    // Arrays whose every element has the type; a wrong element is named by its own pointer.
    std::vector<std::string> AsStringArray() const;
    std::vector<int> AsIntArray() const;

    // Throws DataError at this value's pointer.
    [[noreturn]] void Fail(std::string message) const;

private:
    DataView(const DataFile* file, const nlohmann::json* value, std::string pointer)
        : file_(file), value_(value), pointer_(std::move(pointer)) {}
    void ExpectObject() const;
    void ExpectArray() const;

    const DataFile* file_;
    const nlohmann::json* value_;
    std::string pointer_;
};

// Describes a JSON value's type for messages: "a string", "an integer", "an object", ...
std::string DescribeJsonType(const nlohmann::json& value);

}  // namespace sable
