/*
 * Creates function symbols and resolves names to them. A declaration through newSymb first
 * searches the hash table for an identical symbol and otherwise writes a new arena record and
 * enters it under its name, while formal, unlisted and unnamed symbols go through pushSymb and
 * skip the table. Both routes reserve space first, take the id from the current length of symbols,
 * then push to symbols and idToName together, so one id indexes both. Name copies never move once
 * written, which lets listNames and idToName share pointers to them.
 */
#include "terms/SymStore.h"

#include "foundation/Exceptions.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tallisk {

SymStore::SymStore() : ta(1024) {}

// The members are already moved when the body runs, so the loop writes the pending names into this
// store's own blocks and reads the namer from the source.
SymStore::SymStore(SymStore&& o)
    : nameSlots(std::move(o.nameSlots)), homonyms(std::move(o.homonyms)), listNames(std::move(o.listNames)),
      symbols(std::move(o.symbols)), ta(std::move(o.ta)), idToName(std::move(o.idToName)),
      nameBlocks(std::move(o.nameBlocks)), nameSpace(o.nameSpace), nameRoom(o.nameRoom), formals(std::move(o.formals)),
      formalById(std::move(o.formalById)) {
    // The names still to write need the source's namer, which stays behind.
    if (o.namer != nullptr) {
        for (int k = 0; k < idToName.size(); k++)
            if (idToName[k] == nullptr) idToName[k] = copyName(o.namer->nameOf(static_cast<uint32_t>(k)).c_str());
    }
    o.namer = nullptr;
    // A moved-from store keeps no copies it no longer owns.
    o.nameSlots.clear();
    o.homonyms.clear();
    o.listNames.clear();
    // The destructor frees every block listed here, so a block listed in both stores would be
    // freed twice.
    o.nameBlocks.clear();
    // With no room left, a later copyName on the source starts a new block instead of writing into
    // one that now belongs to this store.
    o.nameSpace = nullptr;
    o.nameRoom = 0;
}

// Bump allocation: names are packed one after another, terminator included. The room starts at
// zero, so the first call allocates a block. A name of at most 16384 bytes that does not fit
// replaces the current block, which wastes at most 16383 bytes of its tail.
char* SymStore::copyName(const char* name) const {
    constexpr std::size_t blockSize = 1 << 16;
    std::size_t const bytes = std::strlen(name) + 1;
    if (bytes > nameRoom) {
        nameBlocks.reserve(nameBlocks.size() + 1); // so that the push below cannot fail
        // A long name gets a block of its own; the free part of the last
        // block stays for the next short ones.
        bool const own = bytes > blockSize / 4;
        char* block = static_cast<char*>(std::malloc(own ? bytes : blockSize));
        if (block == nullptr) throw OutOfMemoryException();
        nameBlocks.push_back(block);
        if (own) {
            std::memcpy(block, name, bytes);
            return block;
        }
        nameSpace = block;
        nameRoom = blockSize;
    }
    char* const copy = nameSpace;
    std::memcpy(copy, name, bytes);
    nameSpace += bytes;
    nameRoom -= bytes;
    return copy;
}

const char* SymStore::nameOnDemand(SymRef s) const {
    assert(namer != nullptr);
    uint32_t const id = ta[s].getId();
    char* const copy = copyName(namer->nameOf(id).c_str());
    // Keeping the copy means the namer is asked only once per symbol, and the returned pointer
    // stays valid with the store.
    idToName[static_cast<int>(id)] = copy;
    return copy;
}

// A 64-bit FNV-1a hash with a final mix, computed while the head is packed with the first
// character lowest: "ab" gives head 0x6261.
SymStore::NameKey SymStore::keyOf(const char* name) {
    uint64_t head = 0;
    uint64_t h = 0xcbf29ce484222325ull;
    uint32_t i = 0;
    for (; name[i] != '\0'; i++) {
        // Without the unsigned cast, a byte of 0x80 or more could sign-extend and overwrite the
        // other bytes of head.
        uint64_t const c = static_cast<unsigned char>(name[i]);
        if (i < 8) head |= c << (8 * i);
        h = (h ^ c) * 0x100000001b3ull;
    }
    // The table index uses only the low bits, so the high half is folded into them before the hash
    // is cut to 32 bits.
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return NameKey{head, static_cast<uint32_t>(h), i};
}

// Linear probing; the table must not be empty, and it ends because at least half the slots are
// free. Skipping eight characters in the comparison stays in bounds, since equal heads without a
// zero byte mean both names are that long.
uint32_t SymStore::slotOf(NameKey const& key, const char* name) const {
    uint32_t const mask = static_cast<uint32_t>(nameSlots.size()) - 1;
    uint32_t i = key.hash & mask;
    for (;; i = (i + 1) & mask) {
        NameSlot const& s = nameSlots[i];
        if (s.list == noList) return i;
        // Equal heads decide names shorter than eight characters: the zero
        // padding holds the terminator.
        if (s.hash == key.hash && s.head == key.head &&
            (key.length < 8 || std::strcmp(listNames[s.list] + 8, name + 8) == 0))
            return i;
    }
}

// The result points into homonyms, so adding a list for another name may invalidate it.
vec<SymRef> const* SymStore::findName(const char* name) const {
    if (nameSlots.empty()) return nullptr;
    NameSlot const& s = nameSlots[slotOf(keyOf(name), name)];
    return s.list == noList ? nullptr : &homonyms[s.list];
}

SymRef SymStore::findFirst(const char* name, int& count, vec<SymRef> const** list) const {
    count = 0;
    if (list != nullptr) *list = nullptr;
    if (nameSlots.empty()) return SymRef::Undef;
    NameSlot const& s = nameSlots[slotOf(keyOf(name), name)];
    if (s.list == noList) return SymRef::Undef;
    // Count and first symbol come from the slot itself, without reading the list, so newSymb must
    // keep the slot's count in step.
    count = static_cast<int>(s.count);
    if (list != nullptr) *list = &homonyms[s.list];
    return s.first;
}

void SymStore::addList(NameKey const& key, const char* name, SymRef r) {
    // Keeps the table at most half full: with 1024 slots, the 513th name doubles it to 2048.
    if ((homonyms.size() + 1) * 2 > nameSlots.size()) {
        std::size_t const size = nameSlots.empty() ? 1024 : nameSlots.size() * 2;
        std::vector<NameSlot> fresh(size, NameSlot{0, 0, noList, SymRef::Undef, 0});
        uint32_t const mask = static_cast<uint32_t>(size) - 1;
        // The listed names are distinct, so rehashing needs only the stored hash and no string
        // comparison.
        for (NameSlot const& s : nameSlots) {
            if (s.list == noList) continue;
            uint32_t j = s.hash & mask;
            while (fresh[j].list != noList) j = (j + 1) & mask;
            fresh[j] = s;
        }
        nameSlots.swap(fresh);
    }
    // Grown ahead (reserve alone would grow by one), so that the pushes
    // below cannot fail.
    if (homonyms.size() == homonyms.capacity()) homonyms.reserve(2 * homonyms.size() + 16);
    if (listNames.size() == listNames.capacity()) listNames.reserve(2 * listNames.size() + 16);
    vec<SymRef> one;
    one.push(r);
    // Looked up after any growth, because a rehash changes slot positions.
    uint32_t const slot = slotOf(key, name);
    homonyms.push_back(std::move(one));
    listNames.push_back(name);
    nameSlots[slot] = NameSlot{key.head, key.hash, static_cast<uint32_t>(homonyms.size() - 1), r, 1};
}

SymStore::~SymStore() {
    // The table's keys are the copies in the blocks.
    for (char* block : nameBlocks) std::free(block);
}

SymRef SymStore::newSymb(const char* name, SRef rsort, vec<SRef> const& args, SymbolConfig const& config) {
    if (static_cast<uint32_t>(args.size()) > Symbol::maxArgs)
        throw ApiException(std::string("Symbol `") + name + "` has too many arguments");
    vec<SymRef>* homonymsOf = const_cast<vec<SymRef>*>(findName(name));
    if (homonymsOf != nullptr) {
        for (SymRef sr : *homonymsOf) {
            // size() counts the return sort too, hence the comparison with args.size() + 1 below.
            Symbol const& s = ta[sr];
            // The chaining kind takes no part in identity.
            if (s.rsort() != rsort || s.size() != args.size() + 1 || s.commutes() != config.commutes ||
                s.noScoping() != config.noScoping || s.isInterpreted() != config.isInterpreted)
                continue;
            bool same = true;
            for (int i = 0; i < args.size() && same; i++) same = s[i] == args[i];
            if (same) return sr;
        }
        // Only the new declaration's flag matters: an interpreted symbol may join a name that
        // already has an uninterpreted one.
        if (!config.isInterpreted) throw ApiException(std::string("Symbol `") + name + "` has conflicting definitions");
    }

    // Reserve every container first so that a failure leaves the store as it was.
    symbols.capacity(symbols.size() + 1);
    idToName.capacity(idToName.size() + 1);
    if (homonymsOf != nullptr) homonymsOf->capacity(homonymsOf->size() + 1);
    char* copy = copyName(name);
    // On a failure below the copy stays unused in its block.
    SymRef const r{ta.alloc(args.size() + 3)};
    // The list keeps the pointer it is given, so it gets the store's copy and not the caller's
    // string.
    if (homonymsOf == nullptr) addList(keyOf(copy), copy, r);
    // Taken only after the allocation, which may move the arena.
    Symbol& s = ta[r];
    s.header = Symbol::makeHeader(config, static_cast<uint32_t>(args.size()));
    s.id = static_cast<uint32_t>(symbols.size());
    s.retSort = rsort;
    for (int i = 0; i < args.size(); i++) s.argSorts()[i] = args[i];
    symbols.push(r);
    idToName.push(copy);
    if (homonymsOf != nullptr) {
        homonymsOf->push(r);
        nameSlots[slotOf(keyOf(name), name)].count++;
    }
    return r;
}

SymRef SymStore::newFormalSymb(const char* name, SRef rsort) {
    auto const key = std::make_pair(std::string(name), rsort.x);
    auto it = formals.find(key);
    if (it != formals.end()) return it->second;
    formalById.capacity(symbols.size() + 1);
    SymRef const r = newUnlistedSymb(name, rsort, SymConf::Default);
    formals.emplace(key, r);
    // Only formal symbols extend this vector, so it can lag behind symbols by many ids and is
    // brought level here.
    formalById.growTo(symbols.size());
    formalById[static_cast<int>(ta[r].getId())] = true;
    return r;
}

SymRef SymStore::newUnlistedSymb(const char* name, SRef rsort, SymbolConfig const& config) {
    return pushSymb(name, rsort, config);
}

SymRef SymStore::newUnnamedSymb(SRef rsort, SymbolConfig const& config) { return pushSymb(nullptr, rsort, config); }

SymRef SymStore::pushSymb(const char* name, SRef rsort, SymbolConfig const& config) {
    symbols.capacity(symbols.size() + 1);
    idToName.capacity(idToName.size() + 1);
    char* copy = name == nullptr ? nullptr : copyName(name);
    SymRef const r{ta.alloc(3)};
    Symbol& s = ta[r];
    // No argument sorts: the three words are the header, the id and the return sort.
    s.header = Symbol::makeHeader(config, 0);
    s.id = static_cast<uint32_t>(symbols.size());
    s.retSort = rsort;
    symbols.push(r);
    idToName.push(copy);
    return r;
}

bool SymStore::isFormal(SymRef s) const {
    int const id = static_cast<int>(ta[s].getId());
    // An id past the end belongs to a symbol made after the last formal one.
    return id < formalById.size() && formalById[id];
}

bool SymStore::contains(const char* name) const { return findName(name) != nullptr; }

vec<SymRef> const& SymStore::nameToRef(const char* name) const {
    vec<SymRef> const* found = findName(name);
    assert(found != nullptr);
    return *found;
}

} // namespace tallisk
