// Function symbols: the declaration flags (SymbolConfig, SymConf), the record
// layout in the symbol arena (Symbol) and the arena itself (SymbolAllocator).
//
// A symbol with n argument sorts takes n + 3 words:
//   word 0      header: bits 0-2 kind (ArgumentChaining), bit 3 commutes,
//               bit 4 no scoping, bit 5 interpreted, bits 6-31 n + 1
//   word 1      symbol id (position in the store's creation order)
//   word 2      return sort
//   word 3..n+2 argument sorts
// A SymRef is the index of word 0; a Symbol& is valid only until the next
// allocation in the same arena.
#pragma once

#include "foundation/RegionAllocator.h"
#include "terms/SymRef.h"
#include "terms/sorts/SRef.h"

#include <cstdint>

namespace tallisk {

// How a symbol declared with two arguments accepts more.
enum class ArgumentChaining : uint8_t {
    None = 0,       // fixed arity
    LeftAssoc = 1,  // :left-assoc
    RightAssoc = 2, // :right-assoc (name resolution refuses other arities)
    Chainable = 3,  // :chainable
    Pairwise = 4    // :pairwise
};

// The declaration form of a symbol's flags; one byte each, in this order.
struct SymbolConfig {
    bool isInterpreted;    // built in, never quoted, may be overloaded
    bool commutes;         // term construction sorts the arguments
    bool noScoping;        // resolved by argument sorts with chaining
    ArgumentChaining kind; // how extra arguments are accepted
};

// The predefined configurations.
namespace SymConf {
inline constexpr SymbolConfig Default{false, false, false, ArgumentChaining::None};
inline constexpr SymbolConfig Interpreted{true, false, false, ArgumentChaining::None};
inline constexpr SymbolConfig NoScoping{true, false, true, ArgumentChaining::None};
inline constexpr SymbolConfig NoScopingLeftAssoc{true, false, true, ArgumentChaining::LeftAssoc};
inline constexpr SymbolConfig NoScopingChainable{true, false, true, ArgumentChaining::Chainable};
inline constexpr SymbolConfig CommutativeNoScopingLeftAssoc{true, true, true, ArgumentChaining::LeftAssoc};
inline constexpr SymbolConfig CommutativeNoScopingChainable{true, true, true, ArgumentChaining::Chainable};
inline constexpr SymbolConfig CommutativeNoScopingPairwise{true, true, true, ArgumentChaining::Pairwise};
} // namespace SymConf

// Which symbols a name may resolve to.
enum class SymbolMatcher : uint8_t { Any = 0, Interpreted = 1, Uninterpreted = 2 };

// A symbol record in place in the symbol arena; never built on its own.
class Symbol {
    uint32_t header; // kind | commutes << 3 | noScoping << 4 | interpreted << 5 | (nargs + 1) << 6
    uint32_t id;     // position in the store's creation order
    SRef retSort;    // word 2
    // word 3 on: the argument sorts

    friend class SymStore;
    SRef* argSorts() { return reinterpret_cast<SRef*>(reinterpret_cast<uint32_t*>(this) + 3); }
    SRef const* argSorts() const { return reinterpret_cast<SRef const*>(reinterpret_cast<uint32_t const*>(this) + 3); }

public:
    Symbol() = delete;
    Symbol(Symbol const&) = delete;
    Symbol& operator=(Symbol const&) = delete;

    // The largest argument count a header can hold (n + 1 in 26 bits).
    static constexpr uint32_t maxArgs = (1u << 26) - 2;

    // The header word of a new symbol with nargs argument sorts.
    static constexpr uint32_t makeHeader(SymbolConfig const& c, uint32_t nargs) {
        return (static_cast<uint32_t>(c.commutes) << 3) | (static_cast<uint32_t>(c.kind) & 7u) |
               (static_cast<uint32_t>(c.noScoping) << 4) | (static_cast<uint32_t>(c.isInterpreted) << 5) |
               ((nargs + 1) << 6);
    }

    // Number of stored sorts: the argument sorts and the return sort.
    int size() const { return static_cast<int>(header >> 6); }
    // Number of argument sorts.
    int nargs() const { return size() - 1; }
    // The return sort.
    SRef rsort() const { return retSort; }
    // The i-th argument sort (0-based; the return sort is not counted); no check.
    SRef operator[](int i) const { return argSorts()[i]; }
    // The position of the symbol in its store's creation order.
    uint32_t getId() const { return id; }

    bool isInterpreted() const { return (header >> 5) & 1u; }
    bool commutes() const { return (header >> 3) & 1u; }
    bool noScoping() const { return (header >> 4) & 1u; }
    ArgumentChaining kind() const { return static_cast<ArgumentChaining>(header & 7u); }
    bool left_assoc() const { return kind() == ArgumentChaining::LeftAssoc; }
    bool right_assoc() const { return kind() == ArgumentChaining::RightAssoc; }
    bool chainable() const { return kind() == ArgumentChaining::Chainable; }
    bool pairwise() const { return kind() == ArgumentChaining::Pairwise; }
    // The raw header word.
    uint32_t getHeader() const { return header; }
};

// The arena of symbol records.
class SymbolAllocator : public RegionAllocator<uint32_t> {
public:
    explicit SymbolAllocator(uint32_t startCap) : RegionAllocator<uint32_t>(startCap) {}
    SymbolAllocator(SymbolAllocator&&) = default;

    // The record that starts at word r.x; valid until the next allocation.
    Symbol& operator[](SymRef r) { return *reinterpret_cast<Symbol*>(address(r.x)); }
    Symbol const& operator[](SymRef r) const { return *reinterpret_cast<Symbol const*>(address(r.x)); }
};

} // namespace tallisk
