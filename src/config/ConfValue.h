// Configuration values: the tagged value stored for one option or one
// set-info key, and the two wrappers SMTOption and Info that the
// configuration's tables hold.
//
// A ConfValue is a kind code and one 8-byte payload: an owned text (Empty,
// String, Symbol, Attribute), an owned list of owned values (List), a 32-bit
// integer (Integer, Boolean, and Hex and Binary read as unsigned) or a double
// (Decimal). Which payload member is valid follows from the kind; code that
// reads a value of unknown kind should use the kind-checked option readers of
// SMTConfig rather than the members.
//
// Copies are deep. Copying, destroying, printing and building a List from a
// parse tree use explicit work lists, so arbitrarily nested values never
// exhaust the C stack.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace tallisk {

struct ASTNode;

// Kind codes of a configuration value.
enum class ConfValueKind : int32_t {
    Empty = 0,
    String = 1,
    Symbol = 2,
    Integer = 3,
    Decimal = 4,
    Hex = 5,
    Binary = 6,
    List = 7,
    Attribute = 8,
    Boolean = 9
};

class ConfValue {
public:
    ConfValueKind kind; // selects the valid member of the payload
    union {
        char* text;                   // Empty (null or ""), String, Symbol, Attribute
        std::list<ConfValue*>* items; // List
        int32_t integer;              // Integer, Boolean; Hex, Binary as unsigned
        double decimal;               // Decimal
    };

    // Empty, with a null text.
    ConfValue() : kind(ConfValueKind::Empty), text(nullptr) {}
    // Integer.
    ConfValue(int i) : kind(ConfValueKind::Integer), integer(i) {}
    // Decimal.
    ConfValue(double d) : kind(ConfValueKind::Decimal), decimal(d) {}
    // String holding a copy of s; a null s gives a String with a null text.
    ConfValue(char const* s);
    // The value of a parse-tree node: an s-expression list, a symbol, a
    // spec-constant or a keyword; any other node gives Empty.
    explicit ConfValue(ASTNode const& n);
    // Deep copy; a copy of Empty owns an empty text.
    ConfValue(ConfValue const& other);
    // Releases the previous payload, then deep-copies other.
    ConfValue& operator=(ConfValue const& other);
    ~ConfValue();

    // The value as text: strings, symbols and attributes as they are, numbers
    // in decimal (Hex and Binary unsigned), a list as "( e1 e2 ... )", a
    // Boolean as true when its integer is 1, else false. Throws
    // InternalException "Not implemented" for a corrupt kind code.
    std::string toString() const;

private:
    void copyFrom(ConfValue const& other);
    void release() noexcept;
};

// A value stored for an option.
class SMTOption {
public:
    // Empty.
    SMTOption() = default;
    // Integer.
    SMTOption(int i) : value(i) {}
    // Decimal.
    SMTOption(double d) : value(d) {}
    // String holding a copy of s.
    SMTOption(char const* s) : value(s) {}
    // The value of a set-option node: its first child is a Boolean, string,
    // numeral or decimal node, or an attribute whose first child carries the
    // value. A node without children gives Empty.
    explicit SMTOption(ASTNode const& n);
    // Deep copies.
    SMTOption(SMTOption const& other) = default;
    SMTOption(SMTOption&& other) : value(other.value) {}
    SMTOption& operator=(SMTOption const& other) = default;
    ~SMTOption() = default;

    bool isEmpty() const { return value.kind == ConfValueKind::Empty; }
    std::string toString() const { return value.toString(); }
    ConfValue const& getValue() const { return value; }

private:
    ConfValue value;
};

// A value stored for a set-info key.
class Info {
public:
    // Empty.
    Info() = default;
    // The value of a set-info attribute node: its first child, a
    // spec-constant or s-expression list, or a symbol or quoted symbol (kept
    // as a String). A node without children gives Empty.
    explicit Info(ASTNode const& n);
    // Deep copy.
    Info(Info const& other) = default;
    Info& operator=(Info const& other) = default;
    ~Info() = default;

    bool isEmpty() const { return value.kind == ConfValueKind::Empty; }
    std::string toString() const { return value.toString(); }
    ConfValue const& getValue() const { return value; }

private:
    ConfValue value;
};

} // namespace tallisk
