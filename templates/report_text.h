#pragma once
// The report engine's object text: components with their stored properties and owned
// components, written and read back line by line.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace templates {

// An enumeration value, colour, charset or component reference: written bare.
struct identifier {
    std::string name;
    bool operator==(const identifier&) const = default;
};

// Members of a set, written in brackets.
struct set_value {
    std::vector<std::string> members;
    bool operator==(const set_value&) const = default;
};

// Raw bytes (pictures), written in braces as hexadecimal lines.
struct binary_value {
    std::string bytes;
    bool operator==(const binary_value&) const = default;
};

struct list_value;

// Strings are UTF-8 inside the program; the text form keeps only ASCII.
using value = std::variant<std::int64_t, double, bool, std::string, identifier, set_value,
                           binary_value, list_value>;

// Items of a list (string lists, number pairs), one per line.
struct list_value {
    std::vector<value> items;
    bool operator==(const list_value&) const;
};

struct property {
    std::string name;
    value val;
    bool operator==(const property&) const = default;
};

struct component {
    std::string name;        // object name
    std::string class_name;  // engine class
    std::vector<property> properties;  // in the order they are written
    std::vector<component> children;

    const value* find(std::string_view property_name) const;
    const component* child(std::string_view object_name) const;
    bool operator==(const component&) const = default;
};

// The text as lines, without line ends; each nesting level indents by two blanks.
std::vector<std::string> write_report_lines(const component& root);
// The same lines, each followed by CR LF.
std::string write_report_text(const component& root);

// Parses one object block; throws std::runtime_error naming the line of the first fault.
component read_report_lines(const std::vector<std::string>& lines);
component read_report_text(std::string_view text);

}  // namespace templates
